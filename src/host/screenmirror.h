// A copy of what the program has drawn, kept by the host so that the screen
// can be drawn again without the program's help: after a suspend and
// continue, a resize of the terminal, or when a terminal that was too small
// is large enough again.
//
// It is fed the program's own bytes (Shift_JIS text and the PC-9801
// console's sequences, before the terminal driver) and counts columns as
// the program does: one per single-byte character, two per double-byte one.
// Cells keep their character and the SGR attributes they were drawn with;
// the cursor and its visibility are kept too. Only LinuxDos writes to it.
//
// It also knows what the terminal shows (a View, brought up to date by
// draw_changes), so that only the cells that changed are sent.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

class ScreenMirror {
public:
    struct Cell {
        uint16_t code = ' ';
        uint16_t attr = 0;
    };
    // What the terminal shows, as far as the host knows: its cells (in the
    // mirror's terms; none when unknown), the attributes it draws with, its
    // cursor and the cursor's visibility.
    struct View {
        std::vector<Cell> grid;  // empty: unknown, cleared before the next drawing
        int rows = 0, cols = 0;
        uint16_t attr = 0;
        bool attr_known = true;
        int row = 0, col = 0;  // 0: unknown
        bool wrap = false;     // the last column was written: the next character would wrap
        int visible = 1;       // -1 unknown
    };

    ScreenMirror();

    // One program byte.
    void put(uint8_t b);
    // The terminal's size changed: the grid becomes rows x cols (at least
    // 24 x 80), keeping what fits, from the top left.
    void resize(int rows, int cols);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    int cur_row() const { return row_; }
    int cur_col() const { return col_; }
    bool cursor_visible() const { return visible_; }
    // The rows the program's screen needs: 24, or the lowest row it has
    // put the cursor on.
    int need_rows() const { return need_; }

    // Program bytes that draw the whole mirror again on a cleared screen,
    // with the cursor, its visibility and the current attributes as they
    // are now.
    std::string repaint() const;
    // The character codes of a row (a byte, or lead << 8 | trail; the
    // second column of a double-byte character is CONT), for tests.
    static constexpr uint16_t CONT = 0xFFFF;
    uint16_t code_at(int row, int col) const { return cell(row, col).code; }
    // The SGR parameters a cell was drawn with ("" for the defaults).
    const std::string& attr_at(int row, int col) const { return attrs_[cell(row, col).attr]; }
    // The SGR parameters of the current attributes.
    const std::string& attr_now() const { return attrs_[attr_]; }

    // Program bytes that bring the terminal from what `v` says it shows to
    // what the mirror holds, and `v` up to date: the cells that look
    // different, with as few cursor moves and attribute changes as the
    // bytes allow, the bells rung since the last call, and the cursor's
    // visibility. The cursor is put in place when it is visible or `place`
    // is set; `place` also leaves the terminal drawing with the current
    // attributes, for whatever writes to it next.
    std::string draw_changes(View& v, bool place);
    // The view of a terminal that has just been cleared as the mirror was,
    // drawing with the same attributes.
    void view_cleared(View& v) const;
    // The terminal turns out to draw ambiguous-width characters two columns
    // wide, not one as they were sent: every row that shows one is taken as
    // unknown from that character on, and the row below it too (the row may
    // have run over into it). False when that would take the bottom row:
    // the whole screen has to be drawn again.
    bool forget_ambiguous(View& v) const;
    // Counters of the screen clears and of the cursor visibility changes
    // met so far.
    unsigned clears() const { return clears_; }
    unsigned visibility_changes() const { return vis_changes_; }
    // Counting, from now on, the cells the program draws where the terminal
    // draws them too: once it has placed the cursor and reset the
    // attributes, each cell written, or erased with the default
    // attributes; a scroll or a resize starts the count again. false: no
    // more counting.
    void count_drawn(bool on = true);
    // Every cell has been drawn since count_drawn().
    bool all_drawn() const { return counting_ && undrawn_ == 0; }
    // Bells rung since the last call (and forgotten).
    int take_bells() {
        int n = bells_;
        bells_ = 0;
        return n;
    }

private:
    int rows_ = 24, cols_ = 80;
    std::vector<Cell> grid_;
    int row_ = 1, col_ = 1;
    bool wrap_ = false;  // the last column was written: the next character wraps
    bool visible_ = true;
    int need_ = 24;
    unsigned clears_ = 0, vis_changes_ = 0;
    int bells_ = 0;
    bool counting_ = false, placed_ = false, reset_ = false;
    std::vector<bool> drawn_;
    std::size_t undrawn_ = 0;
    void mark_drawn(int row, int from, int to);

    // Kinds of SGR parameter: a later one of the same kind replaces an earlier.
    enum Kind { INTENSITY = 1, ITALIC = 3, UNDERLINE = 4, BLINK = 5, REVERSE = 7, HIDDEN = 8, STRIKE = 9, FG = 30,
                BG = 40, OTHER = 1000 };
    // The attribute state: one parameter text per kind (intensity, reverse,
    // foreground, ...), and every state met so far, once.
    std::map<int, std::string> sgr_;  // the state being changed by one sequence
    // Where a sequence's parameters lead from a state (the state's two
    // bytes, then the parameters), and whether they reset it; the state of
    // erased cells for each state.
    std::unordered_map<std::string, uint32_t> sgr_next_;
    std::vector<uint16_t> erase_of_;
    uint16_t attr_ = 0;
    std::vector<std::string> attrs_{""};
    std::map<std::string, uint16_t> attr_ids_{{"", 0}};
    // Each state's parameters by kind, and the state a blank drawn with it
    // looks like (the background only, unless it shows more on a blank).
    std::vector<std::map<int, std::string>> attr_parts_{{}};
    std::vector<uint16_t> blank_look_{0};

    enum State { NORMAL, LEAD, ESC, CSI } state_ = NORMAL;
    uint8_t lead_ = 0;
    std::string seq_;

    Cell& cell(int row, int col) { return grid_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))]; }
    const Cell& cell(int row, int col) const {
        return grid_[static_cast<std::size_t>((row - 1) * cols_ + (col - 1))];
    }
    void print(uint16_t code, int width);
    void linefeed();
    void erase(int row, int from, int to);
    void csi(const std::string& params, char final);
    void sgr(const std::string& params);
    uint16_t intern(const std::map<int, std::string>& parts);
    uint16_t erase_attr();
    bool looks_same(const Cell& a, const Cell& b) const;
    void sgr_change(uint16_t to, View& v, std::string& out) const;
    // The bytes of the shortest way to a cell; made (and v moved) when out is given.
    std::size_t move(int row, int col, View& v, std::string* out) const;
    void reach(int row, int col, View& v, std::string& out) const;
    void draw_cells(int row, int from, int to, View& v, std::string& out) const;
    void draw_row(int row, const std::vector<char>& changed, int from, int to, View& v, std::string& out) const;
    // The steps of draw_changes.
    void restart(View& v, std::string& out) const;
    void join_changes(int row, const std::vector<Cell>& grid, std::vector<char>& changed,
                      std::vector<char>& kind) const;
    void draw_changed_row(int row, const std::vector<char>& changed, View& v, std::string& out) const;
};

}  // namespace host
