/*
 * Turns a byte stream into a grid of cells, the way a terminal would. Each byte goes through a
 * small state machine in feed(), which keeps its state between calls, so a sequence or a multibyte
 * character may be split over several feeds. Finished characters go to put_char(), which wraps,
 * scrolls and keeps wide pairs whole; finished control sequences go to csi(), which moves the
 * cursor, erases or changes the current attributes. Rows and columns count from 1, while the grid
 * is one flat array in row order.
 */
#include "vscreen.h"

#include <cstdlib>

#include "../../src/text/sjis.h"
#include "../../src/host/sjconv.h"
#include "../../src/host/termout.h"

namespace sim {

namespace {

// An empty parameter counts as 0, so the result has at least one element and callers may read p[0]
// unchecked. "7;46" gives 7 and 46, "" gives 0; characters other than digits and semicolons are
// skipped.
std::vector<int> params_of(const std::string& s) {
    std::vector<int> v;
    std::string cur;
    for (char c : s) {
        if (c == ';') {
            v.push_back(cur.empty() ? 0 : std::atoi(cur.c_str()));
            cur.clear();
        } else if (c >= '0' && c <= '9') {
            cur += c;
        }
    }
    v.push_back(cur.empty() ? 0 : std::atoi(cur.c_str()));
    return v;
}

// Codes apply from left to right on top of what is already set, so "0;7" leaves reverse alone set.
// Unknown codes change nothing.
void apply_sgr(Attr& a, const std::string& params) {
    for (int p : params_of(params)) {
        if (p == 0) a = Attr{};
        else if (p == 1) a.bold = true;
        else if (p == 4) a.underline = true;
        else if (p == 5) a.blink = true;
        else if (p == 7) a.reverse = true;
        else if (p >= 30 && p <= 37) a.fg = p;
        else if (p == 39) a.fg = -1;
        else if (p >= 40 && p <= 47) a.bg = p;
        else if (p == 49) a.bg = -1;
    }
}

}  // namespace

Attr sgr(const std::string& params) {
    Attr a;
    apply_sgr(a, params);
    return a;
}

int cp_width(uint32_t cp) { return host::is_wide(cp) ? 2 : 1; }

VScreen::VScreen(int rows, int cols, Encoding enc) : rows_(rows), cols_(cols), enc_(enc), grid_(rows * cols) {}

void VScreen::clear() {
    for (Cell& c : grid_) c = Cell{};
}

void VScreen::feed(const std::string& bytes) {
    for (char c : bytes) feed(static_cast<uint8_t>(c));
}

// Dropping the first cols_ cells moves the rows up by one; the resize then adds a blank row with
// default attributes at the bottom.
void VScreen::scroll() {
    grid_.erase(grid_.begin(), grid_.begin() + cols_);
    grid_.resize(rows_ * cols_);
}

void VScreen::put_char(uint32_t cp, int width) {
    // The wrap waits for the next character: after one in column 80 the cursor stands at 81 and
    // the row is unchanged. A wide character at column 80 does not fit (80 + 1 > 80) and moves
    // whole to the next row.
    if (col_ + width - 1 > cols_) {
        col_ = 1;
        if (++row_ > rows_) {
            scroll();
            row_ = rows_;
        }
    }
    Cell* c = &grid_[(row_ - 1) * cols_ + (col_ - 1)];
    // Overwriting half of a wide character blanks its other half.
    if (c->ch == 0 && col_ > 1) c[-1].ch = ' ';
    // The right neighbour is looked at only inside this row: a wide character at column 79 ends at
    // 80 and has none.
    if (col_ + width - 1 < cols_ && c[width].ch == 0) c[width].ch = ' ';
    c->ch = cp;
    c->attr = attr_;
    if (width == 2) {
        c[1].ch = 0;
        c[1].attr = attr_;
    }
    col_ += width;
}

// The private modes are handled first, because params_of() would drop their prefix. Note the
// opposite senses: ">5h" hides the cursor while "?25h" shows it.
void VScreen::csi(const std::string& s) {
    char f = s.back();
    std::string body = s.substr(0, s.size() - 1);
    if (body == ">5" && f == 'h') { cursor_visible_ = false; return; }
    if (body == ">5" && f == 'l') { cursor_visible_ = true; return; }
    if (body == "?25" && f == 'l') { cursor_visible_ = false; return; }
    if (body == "?25" && f == 'h') { cursor_visible_ = true; return; }
    if ((body == "?1049" || body == "?1047" || body == "?47") && (f == 'h' || f == 'l')) {
        // Entering twice must not save again, or the alternate screen would overwrite the kept
        // main one.
        if (f == 'h' && !alt_) {
            main_ = grid_;
            main_row_ = row_;
            main_col_ = col_;
            alt_ = true;
            clear();
        } else if (f == 'l' && alt_) {
            if (main_.size() == grid_.size()) grid_ = main_;
            else clear();
            // Of the three modes, 1049 alone brings the cursor back as well as the cells.
            if (body == "?1049") {
                row_ = main_row_ > rows_ ? rows_ : main_row_;
                col_ = main_col_ > cols_ ? cols_ : main_col_;
            }
            alt_ = false;
        }
        return;
    }
    if (f == 'v') {
        if (body == "1") cursor_visible_ = false;
        else if (body == "0") cursor_visible_ = true;
        return;
    }
    std::vector<int> p = params_of(body);
    auto clampset = [this](int r, int c) {
        row_ = r < 1 ? 1 : r > rows_ ? rows_ : r;
        col_ = c < 1 ? 1 : c > cols_ ? cols_ : c;
    };
    auto blank = [this](int from, int to) {
        for (int i = from; i < to && i < rows_ * cols_; ++i) grid_[i] = Cell{};
    };
    // The cursor's index in the grid, with a pending wrap counted as the last column: row 2,
    // column 81 gives 80 + 80 - 1 = 159, the end of row 2, not the start of row 3.
    int pos = (row_ - 1) * cols_ + (col_ > cols_ ? cols_ : col_) - 1;
    switch (f) {
    case 'H':
    case 'f':
        clampset(p[0] ? p[0] : 1, p.size() > 1 && p[1] ? p[1] : 1);
        break;
    case 'm':
        apply_sgr(attr_, body);
        break;
    case 'K':
        // The ranges exclude their end, so erasing up to the cursor needs pos + 1 to include the
        // cursor's own cell.
        if (p[0] == 0) blank(pos, row_ * cols_);
        else if (p[0] == 1) blank((row_ - 1) * cols_, pos + 1);
        else blank((row_ - 1) * cols_, row_ * cols_);
        break;
    case 'J':
        if (p[0] == 2) {
            clear();
            row_ = col_ = 1;  // the PC-9801 console homes the cursor
        } else if (p[0] == 0) {
            blank(pos, rows_ * cols_);
        }
        break;
    case 'A': clampset(row_ - (p[0] ? p[0] : 1), col_); break;
    case 'B': clampset(row_ + (p[0] ? p[0] : 1), col_); break;
    case 'C': clampset(row_, col_ + (p[0] ? p[0] : 1)); break;
    case 'D': clampset(row_, col_ - (p[0] ? p[0] : 1)); break;
    default: break;
    }
}

void VScreen::feed(uint8_t b) {
    switch (state_) {
    case ESC:
        state_ = NORMAL;
        if (b == '[') {
            seq_.clear();
            state_ = CSI;
        } else if (b == '0') {
            xscript_ = true;
        } else if (b == '1') {
            xscript_ = false;
        }
        return;
    case CSI:
        seq_ += static_cast<char>(b);
        if (b >= 0x40 && b <= 0x7E) {
            state_ = NORMAL;
            csi(seq_);
        } else if (seq_.size() > 40) {
            state_ = NORMAL;
        }
        return;
    case LEAD: {
        state_ = NORMAL;
        uint32_t cp = host::screen_char(static_cast<uint16_t>(pend_ << 8 | b));
        put_char(cp ? cp : '?', 2);
        return;
    }
    case UTF:
        // A broken sequence shows as one "?", and the byte that broke it is fed again, as it may
        // be an ESC or a plain character. The state is back to NORMAL first, so this goes only one
        // level deep.
        if ((b & 0xC0) != 0x80) {
            state_ = NORMAL;
            put_char('?', 1);
            feed(b);
            return;
        }
        pend_ = pend_ << 6 | (b & 0x3F);
        if (--need_ == 0) {
            state_ = NORMAL;
            put_char(pend_, cp_width(pend_));
        }
        return;
    case NORMAL:
        break;
    }
    switch (b) {
    case 0x1B: state_ = ESC; return;
    case '\r': col_ = 1; return;
    // A line feed keeps the column; going to the start of the row takes a CR.
    case '\n':
        if (++row_ > rows_) {
            scroll();
            row_ = rows_;
        }
        return;
    case '\b':
        if (col_ > 1) --col_;
        return;
    case 0x07: ++bells_; return;
    default: break;
    }
    if (enc_ == SJIS) {
        if (iskanji(b)) {
            pend_ = b;
            state_ = LEAD;
            return;
        }
        uint32_t cp = host::screen_char(b);
        if (cp) put_char(cp, 1);
        else if (b >= 0x20) put_char('?', 1);
        return;
    }
    if (b < 0x20) return;
    if (b < 0x80) { put_char(b, 1); return; }
    // The lead byte gives the top bits and the number of bytes to follow. E3 81 82 starts with 3
    // and need 2, then becomes 0xC1 and at last U+3042.
    if ((b & 0xE0) == 0xC0) { pend_ = b & 0x1F; need_ = 1; }
    else if ((b & 0xF0) == 0xE0) { pend_ = b & 0x0F; need_ = 2; }
    else if ((b & 0xF8) == 0xF0) { pend_ = b & 0x07; need_ = 3; }
    else { put_char('?', 1); return; }
    state_ = UTF;
}

// The width counts columns, not characters: the empty second half of a wide character adds no text
// but uses up a column.
std::string VScreen::text(int row, int col, int width) const {
    std::string s;
    for (int c = col; c < col + width && c <= cols_; ++c) {
        uint32_t ch = at(row, c).ch;
        if (ch) host::put_utf8(s, ch);
    }
    return s;
}

std::string VScreen::row_text(int row) const { return text(row, 1, cols_); }

std::string VScreen::dump() const {
    std::string s;
    for (int r = 1; r <= rows_; ++r) {
        std::string t = row_text(r);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        s += t;
        if (r < rows_) s += '\n';
    }
    return s;
}

}  // namespace sim
