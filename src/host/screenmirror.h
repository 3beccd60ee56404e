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
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host {

class ScreenMirror {
public:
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

private:
    struct Cell {
        uint16_t code = ' ';
        uint16_t attr = 0;
    };
    int rows_ = 24, cols_ = 80;
    std::vector<Cell> grid_;
    int row_ = 1, col_ = 1;
    bool wrap_ = false;  // the last column was written: the next character wraps
    bool visible_ = true;
    int need_ = 24;

    // The attribute state: one parameter text per kind (intensity, reverse,
    // foreground, ...), and every state met so far, once.
    std::map<int, std::string> sgr_;
    uint16_t attr_ = 0;
    std::vector<std::string> attrs_{""};
    std::map<std::string, uint16_t> attr_ids_{{"", 0}};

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
    uint16_t intern(const std::string& canon);
    uint16_t erase_attr();
};

}  // namespace host
