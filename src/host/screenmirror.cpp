#include "screenmirror.h"

#include <algorithm>
#include <cstdlib>

#include "../core/sjis.h"
#include "termout.h"

namespace host {

namespace {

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

// Kinds of SGR parameter: a later one of the same kind replaces an earlier.
enum Kind { INTENSITY = 1, ITALIC = 3, UNDERLINE = 4, BLINK = 5, REVERSE = 7, HIDDEN = 8, STRIKE = 9, FG = 30,
            BG = 40, OTHER = 1000 };

constexpr int MAX_SIZE = 1000;

}  // namespace

ScreenMirror::ScreenMirror() : grid_(static_cast<std::size_t>(rows_ * cols_)) {}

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
    row_ = std::min(row_, rows_);
    col_ = std::min(col_, cols_);
    wrap_ = false;
}

void ScreenMirror::linefeed() {
    if (row_ < rows_) {
        ++row_;
        return;
    }
    grid_.erase(grid_.begin(), grid_.begin() + cols_);
    grid_.resize(static_cast<std::size_t>(rows_ * cols_));
}

void ScreenMirror::print(uint16_t code, int width) {
    if (wrap_ || col_ + width - 1 > cols_) {
        col_ = 1;
        linefeed();
    }
    wrap_ = false;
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
    col_ += width;
    if (col_ > cols_) {
        col_ = cols_;
        wrap_ = true;
    }
}

uint16_t ScreenMirror::erase_attr() {
    // Erased cells take the background colour, as in xterm.
    auto it = sgr_.find(BG);
    return it == sgr_.end() ? 0 : intern(it->second);
}

void ScreenMirror::erase(int row, int from, int to) {
    uint16_t a = erase_attr();
    for (int c = from; c <= to; ++c) cell(row, c) = Cell{' ', a};
}

uint16_t ScreenMirror::intern(const std::string& canon) {
    auto it = attr_ids_.find(canon);
    if (it != attr_ids_.end()) return it->second;
    if (attrs_.size() >= 0xFFFF) return 0;
    uint16_t id = static_cast<uint16_t>(attrs_.size());
    attrs_.push_back(canon);
    attr_ids_.emplace(canon, id);
    return id;
}

void ScreenMirror::sgr(const std::string& params) {
    std::vector<std::string> ps = split(params);
    for (std::size_t i = 0; i < ps.size(); ++i) {
        const std::string& p = ps[i];
        int n = number(p, p.empty() ? 0 : -1);
        if (n == 0) {
            sgr_.clear();
        } else if (n == 1 || n == 2) {
            sgr_[INTENSITY] = p;
        } else if (n == 22) {
            sgr_.erase(INTENSITY);
        } else if (n == 3 || n == 4 || n == 7 || n == 8 || n == 9) {
            sgr_[n] = p;
        } else if (n == 5 || n == 6) {
            sgr_[BLINK] = p;
        } else if (n >= 23 && n <= 29 && n != 26) {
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
            std::size_t more = i + 1 < ps.size() ? (ps[i + 1] == "5" ? 2 : ps[i + 1] == "2" ? 4 : 0) : 0;
            for (std::size_t k = 1; k <= more && i + k < ps.size(); ++k) v += ";" + ps[i + k];
            i += more;
            sgr_[n == 38 ? FG : BG] = v;
        } else if (n > 0) {
            sgr_[OTHER + n] = p;
        }
    }
    std::string canon;
    for (const auto& kv : sgr_) {
        if (!canon.empty()) canon += ';';
        canon += kv.second;
    }
    attr_ = intern(canon);
}

void ScreenMirror::csi(const std::string& params, char final) {
    switch (final) {
    case 'H':
    case 'f': {
        std::vector<std::string> ps = split(params);
        int r = std::max(1, number(ps[0], 1));
        int c = std::max(1, ps.size() > 1 ? number(ps[1], 1) : 1);
        r = std::min(r, MAX_SIZE);
        if (r > need_) need_ = r;
        if (r > rows_) resize(r, cols_);
        row_ = r;
        col_ = std::min(c, cols_);
        wrap_ = false;
        return;
    }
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
            // What the screen needs is counted again from the clear: a
            // program that draws fewer rows after a resize needs fewer.
            need_ = 24;
        }
        return;
    }
    case 'h':
    case 'l':
        if (params == ">5") visible_ = final == 'l';
        else if (params == "?25") visible_ = final == 'h';
        return;
    case 'v':
        if (params == "1") visible_ = false;
        else if (params == "0") visible_ = true;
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
        } else if (b == '\t') {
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
            state_ = NORMAL;
        } else {
            seq_ += static_cast<char>(b);
        }
        return;
    }
}

std::string ScreenMirror::repaint() const {
    std::string out = "\x1b[0m\x1b[2J";
    uint16_t cur = 0;
    auto set_attr = [&](uint16_t a) {
        if (a == cur) return;
        out += "\x1b[0m";
        if (!attrs_[a].empty()) out += "\x1b[" + attrs_[a] + "m";
        cur = a;
    };
    for (int r = 1; r <= rows_; ++r) {
        int last = cols_;
        while (last >= 1 && cell(r, last).code == ' ' && cell(r, last).attr == 0) --last;
        if (last < 1) continue;
        out += "\x1b[" + std::to_string(r) + ";1H";
        for (int c = 1; c <= last; ++c) {
            const Cell& x = cell(r, c);
            set_attr(x.attr);
            bool pair_next = c < cols_ && cell(r, c + 1).code == CONT;
            if (x.code == CONT) {
                // The second half of a pair, written with its first; alone
                // (its first half erased), a blank keeps the columns.
                if (c == 1 || cell(r, c - 1).code <= 0xFF) out += ' ';
            } else if (x.code > 0xFF) {
                if (pair_next) {
                    out += static_cast<char>(x.code >> 8);
                    out += static_cast<char>(x.code & 0xFF);
                } else {
                    out += ' ';
                }
            } else {
                out += static_cast<char>(x.code);
            }
        }
    }
    set_attr(attr_);
    out += "\x1b[" + std::to_string(row_) + ";" + std::to_string(col_) + "H";
    out += visible_ ? "\x1b[>5l" : "\x1b[>5h";
    return out;
}

}  // namespace host
