/*
 * Keeps a model of the terminal's screen by interpreting the byte stream written to it. put()
 * takes one byte at a time through a small state machine, which hands characters to print() and
 * finished control sequences to csi(). Both change one grid of cells stored row by row, with
 * 1-based cursor coordinates and a pending wrap at the right edge. Cells hold a small attribute id
 * rather than colours: sgr() works out the new set of parameters and intern() gives equal sets the
 * same id. The drawing functions compare this grid and those ids with what a terminal shows.
 */
#include "screenmirror.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "../text/cp932.h"
#include "../text/sjis.h"
#include "termout.h"

namespace host {

namespace {

// Any non-digit gives dflt. Stopping at 100000 keeps both this sum and a caller's cursor position
// plus count within int.
int number(const std::string& s, int dflt) {
    if (s.empty()) return dflt;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return dflt;
        n = n * 10 + (c - '0');
        if (n > 100000) return 100000;
    }
    return n;
}

// Returns at least one element, so csi() may read ps[0] unchecked. Empty fields are kept: "5;"
// gives "5" and "".
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> v;
    std::size_t i = 0;
    for (;;) {
        std::size_t j = s.find(';', i);
        v.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) return v;
        i = j + 1;
    }
}

constexpr int MAX_SIZE = 1000;

}  // namespace

ScreenMirror::ScreenMirror() : grid_(static_cast<std::size_t>(rows_ * cols_)) {}

// Clamps to 24..1000 rows and 80..1000 columns, and keeps the cells both sizes share, anchored at
// the top left.
void ScreenMirror::resize(int rows, int cols) {
    rows = std::min(std::max(rows, 24), MAX_SIZE);
    cols = std::min(std::max(cols, 80), MAX_SIZE);
    if (rows == rows_ && cols == cols_) return;
    std::vector<Cell> g(static_cast<std::size_t>(rows * cols));
    for (int r = 1; r <= std::min(rows, rows_); ++r) {
        for (int c = 1; c <= std::min(cols, cols_); ++c)
            g[static_cast<std::size_t>((r - 1) * cols + (c - 1))] = cell(r, c);
    }
    grid_.swap(g);
    rows_ = rows;
    cols_ = cols;
    // The marks are laid out like the grid, so a new size needs new marks and a new count.
    if (counting_) count_drawn();
    row_ = std::min(row_, rows_);
    col_ = std::min(col_, cols_);
    wrap_ = false;
}

// Moves down a row and leaves the column to the caller. On the bottom row the top row is dropped
// and a row of default cells is added below, so row_ stays.
void ScreenMirror::linefeed() {
    if (row_ < rows_) {
        ++row_;
        return;
    }
    grid_.erase(grid_.begin(), grid_.begin() + cols_);
    grid_.resize(static_cast<std::size_t>(rows_ * cols_));
    if (counting_) count_drawn();
}

void ScreenMirror::count_drawn(bool on) {
    counting_ = on;
    placed_ = reset_ = false;
    drawn_.assign(grid_.size(), false);
    undrawn_ = grid_.size();
}

// Nothing counts until a cursor position and an attribute reset have both been seen. A cell lowers
// undrawn_ only the first time, so drawing over it again does not count twice.
void ScreenMirror::mark_drawn(int row, int from, int to) {
    if (!counting_ || !placed_ || !reset_) return;
    for (int c = from; c <= to; ++c) {
        auto bit = drawn_[static_cast<std::size_t>((row - 1) * cols_ + (c - 1))];
        if (!bit) {
            bit = true;
            --undrawn_;
        }
    }
}

void ScreenMirror::print(uint16_t code, int width) {
    // A double-byte character does not straddle rows: at column 80 of 80, 80 + 2 - 1 is past the
    // edge and it goes to the next row.
    if (wrap_ || col_ + width - 1 > cols_) {
        col_ = 1;
        linefeed();
    }
    wrap_ = false;
    // Taken only after the possible linefeed, which erases from and resizes the grid and would
    // invalidate an earlier pointer.
    Cell* c = &cell(row_, col_);
    // Overwriting half of a double-byte character blanks its other half.
    if (c->code == CONT && col_ > 1) c[-1].code = ' ';
    if (col_ + width <= cols_ && c[width].code == CONT) c[width].code = ' ';
    c->code = code;
    c->attr = attr_;
    if (width == 2) {
        c[1].code = CONT;
        c[1].attr = attr_;
    }
    if (counting_) mark_drawn(row_, col_, col_ + width - 1);
    col_ += width;
    // After the last column the cursor stays there with the wrap pending, so filling the bottom
    // right cell does not scroll until another character comes.
    if (col_ > cols_) {
        col_ = cols_;
        wrap_ = true;
    }
}

uint16_t ScreenMirror::erase_attr() {
    // Erased cells take the background colour, as in xterm.
    if (erase_of_.size() <= attr_) erase_of_.resize(attr_ + 1u, 0xFFFF);
    uint16_t& e = erase_of_[attr_];
    if (e == 0xFFFF) {
        const std::map<int, std::string>& parts = attr_parts_[attr_];
        auto it = parts.find(BG);
        e = it == parts.end() ? 0 : intern({{BG, it->second}});
    }
    return e;
}

void ScreenMirror::erase(int row, int from, int to) {
    uint16_t a = erase_attr();
    for (int c = from; c <= to; ++c) cell(row, c) = Cell{' ', a};
    if (counting_ && attr_ == 0) mark_drawn(row, from, to);
}

// The map's key order makes the text canonical, so a state reached as "1;31" or "31;1" gets one
// id. With the id space full, a new combination falls back to id 0.
uint16_t ScreenMirror::intern(const std::map<int, std::string>& parts) {
    std::string canon;
    for (const auto& kv : parts) {
        if (!canon.empty()) canon += ';';
        canon += kv.second;
    }
    auto it = attr_ids_.find(canon);
    if (it != attr_ids_.end()) return it->second;
    if (attrs_.size() >= 0xFFFE) return 0;
    uint16_t id = static_cast<uint16_t>(attrs_.size());
    // These tables share one index, so all are extended before the recursive call below, which may
    // add an entry of its own.
    attrs_.push_back(canon);
    attr_ids_.emplace(canon, id);
    attr_parts_.push_back(parts);
    blank_look_.push_back(id);
    // A blank shows its background; reverse video, underline, strike-out
    // and what the mirror does not know show more of the state.
    bool shows = false;
    for (const auto& kv : parts)
        if (kv.first == REVERSE || kv.first == UNDERLINE || kv.first == STRIKE || kv.first >= OTHER) shows = true;
    if (!shows) {
        std::map<int, std::string> bg;
        auto b = parts.find(BG);
        if (b != parts.end()) bg.emplace(BG, b->second);
        // Bold red on blue, for instance, has the blank look of blue alone. The recursion ends
        // there, since a set with just a background equals its own reduction.
        if (bg.size() != parts.size()) blank_look_[id] = intern(bg);
    }
    return id;
}

void ScreenMirror::sgr(const std::string& params) {
    // The same parameters from the same state lead to the same state: the
    // program sets a handful of colours over and over.
    std::string key(reinterpret_cast<const char*>(&attr_), sizeof attr_);
    key += params;
    auto known = sgr_next_.find(key);
    if (known != sgr_next_.end()) {
        attr_ = static_cast<uint16_t>(known->second);
        if (known->second >> 16) reset_ = true;
        return;
    }
    bool reset = false;
    sgr_ = attr_parts_[attr_];
    std::vector<std::string> ps = split(params);
    for (std::size_t i = 0; i < ps.size(); ++i) {
        const std::string& p = ps[i];
        // An empty parameter counts as 0, a reset; one that is not a number becomes -1 and matches
        // no branch.
        int n = number(p, p.empty() ? 0 : -1);
        if (n == 0) {
            sgr_.clear();
            reset = true;
        } else if (n == 1 || n == 2) {
            sgr_[INTENSITY] = p;
        } else if (n == 22) {
            sgr_.erase(INTENSITY);
        } else if (n == 3 || n == 4 || n == 7 || n == 8 || n == 9) {
            sgr_[n] = p;
        } else if (n == 5 || n == 6) {
            sgr_[BLINK] = p;
        } else if (n >= 23 && n <= 29 && n != 26) {
            // The off codes are the on codes plus 20, so 27 removes key 7; 25 removes the shared
            // blink key.
            sgr_.erase(n == 25 ? BLINK : n - 20);
        } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
            sgr_[FG] = p;
        } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
            sgr_[BG] = p;
        } else if (n == 39) {
            sgr_.erase(FG);
        } else if (n == 49) {
            sgr_.erase(BG);
        } else if (n == 38 || n == 48) {
            // 38;5;n or 38;2;r;g;b, and the same for the background.
            std::string v = p;
            // In "38;5;208;1" two more parameters belong to the colour; skipping them leaves 1 to
            // be read as intensity.
            std::size_t more = i + 1 < ps.size() ? (ps[i + 1] == "5" ? 2 : ps[i + 1] == "2" ? 4 : 0) : 0;
            for (std::size_t k = 1; k <= more && i + k < ps.size(); ++k) v += ";" + ps[i + k];
            i += more;
            sgr_[n == 38 ? FG : BG] = v;
        } else if (n > 0) {
            // Kept under a key of its own from OTHER up, which intern() treats as visible on
            // blanks; only a reset removes it.
            sgr_[OTHER + n] = p;
        }
    }
    attr_ = intern(sgr_);
    if (reset) reset_ = true;
    if (sgr_next_.size() < 4096) sgr_next_.emplace(key, attr_ | (reset ? 1u << 16 : 0u));
}

void ScreenMirror::csi(const std::string& params, char final) {
    switch (final) {
    case 'H':
    case 'f': {
        std::vector<std::string> ps = split(params);
        int r = std::max(1, number(ps[0], 1));
        int c = std::max(1, ps.size() > 1 ? number(ps[1], 1) : 1);
        r = std::min(r, MAX_SIZE);
        // Remembers the lowest row addressed since the last full clear. A row beyond the grid
        // makes the grid grow, while a column is clamped.
        if (r > need_) need_ = r;
        if (r > rows_) resize(r, cols_);
        placed_ = true;
        row_ = r;
        col_ = std::min(c, cols_);
        wrap_ = false;
        return;
    }
    // A missing or zero count moves by one, and the moves stop at the screen's edges.
    case 'A': row_ = std::max(1, row_ - std::max(1, number(params, 1))); wrap_ = false; return;
    case 'B': row_ = std::min(rows_, row_ + std::max(1, number(params, 1))); wrap_ = false; return;
    case 'C': col_ = std::min(cols_, col_ + std::max(1, number(params, 1))); wrap_ = false; return;
    case 'D': col_ = std::max(1, col_ - std::max(1, number(params, 1))); wrap_ = false; return;
    case 'm': sgr(params); return;
    case 'K': {
        int n = number(params, 0);
        if (n == 0) erase(row_, col_, cols_);
        else if (n == 1) erase(row_, 1, col_);
        else if (n == 2) erase(row_, 1, cols_);
        return;
    }
    case 'J': {
        int n = number(params, 0);
        if (n == 0) {
            erase(row_, col_, cols_);
            for (int r = row_ + 1; r <= rows_; ++r) erase(r, 1, cols_);
        } else if (n == 1) {
            for (int r = 1; r < row_; ++r) erase(r, 1, cols_);
            erase(row_, 1, col_);
        } else if (n == 2) {
            for (int r = 1; r <= rows_; ++r) erase(r, 1, cols_);
            // The PC-9801 console homes the cursor with the clear.
            row_ = col_ = 1;
            wrap_ = false;
            ++clears_;
            // What the screen needs is counted again from the clear: a
            // program that draws fewer rows after a resize needs fewer.
            need_ = 24;
        }
        return;
    }
    case 'h':
    case 'l':
        // The two forms have opposite senses: 'l' shows the cursor for ">5", 'h' shows it for
        // "?25".
        if (params == ">5") visible_ = final == 'l';
        else if (params == "?25") visible_ = final == 'h';
        else return;
        // Counts each recognised sequence, even one that leaves the visibility as it was.
        ++vis_changes_;
        return;
    case 'v':
        if (params == "1") visible_ = false;
        else if (params == "0") visible_ = true;
        else return;
        ++vis_changes_;
        return;
    default:
        return;
    }
}

void ScreenMirror::put(uint8_t b) {
    switch (state_) {
    case NORMAL:
        if (b == 0x1B) {
            state_ = ESC;
        } else if (iskanji(b)) {
            lead_ = b;
            state_ = LEAD;
        } else if (b == '\r') {
            col_ = 1;
            wrap_ = false;
        } else if (b == '\n') {
            // The terminal's output processing makes it CR LF.
            col_ = 1;
            wrap_ = false;
            linefeed();
        } else if (b == 0x08) {
            if (col_ > 1) --col_;
            wrap_ = false;
        } else if (b == 0x07) {
            ++bells_;
        } else if (b == '\t') {
            // Stops are at columns 9, 17, 25 and so on: from column 8 the result is 9, from 9 it
            // is 17.
            col_ = std::min(cols_, (col_ - 1) / 8 * 8 + 9);
            wrap_ = false;
        } else if (b >= 0x20 ? b != 0x7F : is_line_code(b)) {
            print(b, 1);
        }
        return;
    case LEAD:
        state_ = NORMAL;
        if (b < 0x40 || b == 0x7F || b > 0xFC) {
            print('?', 1);  // a lead byte without its second byte
            // The byte is handled afresh, so an ESC after a stray lead still opens a sequence.
            // state_ is already NORMAL, so this recurses only once.
            put(b);
            return;
        }
        print(static_cast<uint16_t>(lead_ << 8 | b), 2);
        return;
    case ESC:
        // ESC and one byte (the XSCRIPT mode bytes among them) change nothing
        // drawn.
        state_ = b == '[' ? CSI : NORMAL;
        seq_.clear();
        return;
    case CSI:
        if (b >= 0x40 && b <= 0x7E) {
            state_ = NORMAL;
            csi(seq_, static_cast<char>(b));
        } else if (seq_.size() >= 30) {
            // An overlong sequence is abandoned together with this byte; what follows is read as
            // ordinary input.
            state_ = NORMAL;
        } else {
            seq_ += static_cast<char>(b);
        }
        return;
    }
}

}  // namespace host
