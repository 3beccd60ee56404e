// A virtual terminal for tests: an 80-column grid that interprets the byte
// stream the program sends (cursor positioning, colours, erasing, cursor
// visibility) and keeps each cell's character and attributes. It decodes
// Shift_JIS (the program's own stream) or UTF-8 (what the Linux terminal
// driver writes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct Attr {
    int fg = -1;  // 30..37, -1 default
    int bg = -1;  // 40..47, -1 default
    bool reverse = false, bold = false, underline = false, blink = false;
    bool operator==(const Attr& o) const {
        return fg == o.fg && bg == o.bg && reverse == o.reverse && bold == o.bold && underline == o.underline &&
               blink == o.blink;
    }
    bool operator!=(const Attr& o) const { return !(*this == o); }
};

// The attributes a colour string such as "7;46" selects from the default.
Attr sgr(const std::string& params);

struct Cell {
    uint32_t ch = ' ';  // Unicode code point; 0 in the second column of a wide character
    Attr attr;
};

class VScreen {
public:
    enum Encoding { SJIS, UTF8 };
    explicit VScreen(int rows = 25, int cols = 80, Encoding enc = SJIS);

    void feed(const std::string& bytes);
    void feed(uint8_t b);
    void clear();

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // 1-based, as the program counts.
    const Cell& at(int row, int col) const { return grid_[(row - 1) * cols_ + (col - 1)]; }
    // The text of a row as UTF-8, wide characters once, trailing blanks kept.
    std::string row_text(int row) const;
    // The text of columns col .. col + width - 1 of a row.
    std::string text(int row, int col, int width) const;
    // Every row joined with "\n", trailing blanks removed.
    std::string dump() const;
    int cur_row() const { return row_; }
    int cur_col() const { return col_; }
    bool cursor_visible() const { return cursor_visible_; }
    int bells() const { return bells_; }
    bool xscript() const { return xscript_; }
    // The alternate screen is shown (xterm's modes 1049, 1047 and 47); the
    // main one is kept and comes back when it is left.
    bool alternate() const { return alt_; }

private:
    int rows_, cols_;
    Encoding enc_;
    std::vector<Cell> grid_;
    int row_ = 1, col_ = 1;
    Attr attr_;
    bool cursor_visible_ = true;
    bool xscript_ = false;
    int bells_ = 0;
    bool alt_ = false;
    std::vector<Cell> main_;
    int main_row_ = 1, main_col_ = 1;
    enum State { NORMAL, LEAD, UTF, ESC, CSI } state_ = NORMAL;
    uint32_t pend_ = 0;
    int need_ = 0;
    std::string seq_;

    void put_char(uint32_t cp, int width);
    void scroll();
    void csi(const std::string& s);
};

// Display width of a code point in the UTF-8 mode (East Asian wide: 2).
int cp_width(uint32_t cp);

}  // namespace sim
