#include "screenmirror.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "../text/cp932.h"
#include "../text/sjis.h"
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

// A code of the host's private area: a byte of a typed character that
// Shift_JIS lacks; the terminal shows a run of them as one character.
bool is_private(uint16_t code) { return code >> 8 == SJ_PRIVATE_LEAD && sj_private_byte(code & 0xFF) >= 0; }

std::string num(int n) { return std::to_string(n); }

// The cursor n columns to the right.
std::string forward(int n) {
    if (n <= 0) return "";
    return n == 1 ? "\x1b[C" : "\x1b[" + num(n) + "C";
}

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
    if (counting_) count_drawn();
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
    if (counting_) count_drawn();
}

void ScreenMirror::count_drawn(bool on) {
    counting_ = on;
    placed_ = reset_ = false;
    drawn_.assign(grid_.size(), false);
    undrawn_ = grid_.size();
}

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
    if (counting_) mark_drawn(row_, col_, col_ + width - 1);
    col_ += width;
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
        if (r > need_) need_ = r;
        if (r > rows_) resize(r, cols_);
        placed_ = true;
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
            ++clears_;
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
        else return;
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

bool ScreenMirror::looks_same(const Cell& a, const Cell& b) const {
    if (a.code == ' ' && b.code == ' ') return blank_look_[a.attr] == blank_look_[b.attr];
    return a.code == b.code && a.attr == b.attr;
}

void ScreenMirror::sgr_change(uint16_t to, View& v, std::string& out) const {
    if (v.attr_known && v.attr == to) return;
    std::string p;
    if (to == 0) {
        p = "";
    } else if (!v.attr_known) {
        p = "0;" + attrs_[to];
    } else {
        // Only what is new, when every parameter now in force stays or is
        // replaced by one of its kind (a colour by a colour); else all of
        // it after a reset.
        const std::map<int, std::string>& from = attr_parts_[v.attr];
        const std::map<int, std::string>& want = attr_parts_[to];
        bool adds = true;
        for (const auto& kv : from) {
            auto it = want.find(kv.first);
            if (it == want.end() || (it->second != kv.second && kv.first != FG && kv.first != BG)) {
                adds = false;
                break;
            }
        }
        if (adds) {
            for (const auto& kv : want) {
                auto it = from.find(kv.first);
                if (it != from.end() && it->second == kv.second) continue;
                if (!p.empty()) p += ';';
                p += kv.second;
            }
        } else {
            p = "0;" + attrs_[to];
        }
    }
    out += "\x1b[" + p + "m";
    v.attr = to;
    v.attr_known = true;
}

std::size_t ScreenMirror::move(int row, int col, View& v, std::string* out) const {
    if (v.row == row && v.col == col && !v.wrap) return 0;
    auto digits = [](int n) -> std::size_t { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; };
    auto relative = [&digits](int n) -> std::size_t { return n <= 0 ? 0 : n == 1 ? 3 : 3 + digits(n); };
    // The cursor position sequence, or a shorter way there: along the row
    // (a carriage return first where that is shorter, or out of a pending
    // wrap), down a few rows first. Never a line feed: the terminal's
    // output processing turns each into a write of its own.
    std::size_t best = 3 + (row > 1 || col > 1 ? digits(row) : 0) + (col > 1 ? 1 + digits(col) : 0);
    int down = -1;  // rows down first, when shorter: -1 none
    enum { FORWARD, BACK, BACKSPACES, RETURN } along = FORWARD;
    auto horizontal = [&](int from, bool wrap, decltype(along)& how) -> std::size_t {
        std::size_t len = 1 + relative(col - 1);
        how = RETURN;
        if (wrap) return len;
        if (col == from) {
            how = FORWARD;
            return 0;
        }
        if (col > from && relative(col - from) < len) {
            how = FORWARD;
            len = relative(col - from);
        } else if (col < from && from - col <= 3 && static_cast<std::size_t>(from - col) < len) {
            how = BACKSPACES;
            len = static_cast<std::size_t>(from - col);
        } else if (col < from && relative(from - col) < len) {
            how = BACK;
            len = relative(from - col);
        }
        return len;
    };
    if (v.row && v.col && row >= v.row && (row == v.row || !v.wrap)) {
        decltype(along) how;
        std::size_t len = (row > v.row ? relative(row - v.row) : 0) + horizontal(v.col, v.wrap, how);
        if (len < best) {
            best = len;
            down = row - v.row;
            along = how;
        }
    }
    if (out) {
        if (down < 0) {
            *out += "\x1b[";
            if (row > 1 || col > 1) *out += num(row);
            if (col > 1) *out += ";" + num(col);
            *out += 'H';
        } else {
            if (down == 1) *out += "\x1b[B";
            else if (down > 1) *out += "\x1b[" + num(down) + "B";
            switch (along) {
            case FORWARD: *out += forward(col - v.col); break;
            case BACKSPACES: out->append(static_cast<std::size_t>(v.col - col), '\b'); break;
            case BACK: *out += "\x1b[" + num(v.col - col) + "D"; break;
            case RETURN: *out += '\r'; *out += forward(col - 1); break;
            }
        }
        v.row = row;
        v.col = col;
        v.wrap = false;
    }
    return best;
}

void ScreenMirror::draw_cells(int row, int from, int to, View& v, std::string& out) const {
    for (int c = from; c <= to; ++c) {
        const Cell& x = cell(row, c);
        bool first_half = c > 1 && cell(row, c - 1).code > 0xFF && cell(row, c - 1).code != CONT;
        // The second half of a pair is written with its first.
        if (x.code == CONT && first_half && c > from) continue;
        // A blank needs no change of attributes that look the same on it.
        if (!(x.code == ' ' && v.attr_known && blank_look_[v.attr] == blank_look_[x.attr])) sgr_change(x.attr, v, out);
        bool pair_next = c < cols_ && cell(row, c + 1).code == CONT;
        if (x.code == CONT) {
            out += ' ';  // its first half erased: a blank keeps the columns
        } else if (x.code > 0xFF) {
            if (pair_next && c < to) {
                out += static_cast<char>(x.code >> 8);
                out += static_cast<char>(x.code & 0xFF);
            } else {
                out += ' ';
            }
        } else {
            out += static_cast<char>(x.code);
        }
    }
    v.col = to + 1;
    if (v.col > cols_) {
        v.col = cols_;
        v.wrap = true;
    }
}

void ScreenMirror::reach(int row, int col, View& v, std::string& out) const {
    std::size_t best = move(row, col, v, nullptr);
    // Or the cells before it written again, where that takes fewer bytes:
    // plain characters in the attributes in use, from the cursor on this
    // row or from the start of a row a few rows down.
    int start = v.col;
    std::size_t pre = 0;
    if (!(v.row == row && !v.wrap && v.col < col)) {
        if (!v.row || row <= v.row || row - v.row > 4) {
            move(row, col, v, &out);
            return;
        }
        pre = move(row, 1, v, nullptr);
        start = 1;
    }
    bool plain = v.attr_known && pre + static_cast<std::size_t>(col - start) < best;
    for (int g = start; g < col && plain; ++g) {
        const Cell& x = cell(row, g);
        plain = x.code >= 0x20 && x.code < 0x7F &&
                (x.attr == v.attr || (x.code == ' ' && blank_look_[x.attr] == blank_look_[v.attr]));
    }
    if (!plain) {
        move(row, col, v, &out);
        return;
    }
    if (start == 1) move(row, 1, v, &out);
    for (int g = start; g < col; ++g) out += static_cast<char>(cell(row, g).code);
    v.col = col;
}

void ScreenMirror::draw_row(int row, const std::vector<char>& changed, int from, int to, View& v,
                            std::string& out) const {
    for (int c = from; c <= to;) {
        if (!changed[static_cast<std::size_t>(c)]) {
            ++c;
            continue;
        }
        int e = c;
        while (e < to && changed[static_cast<std::size_t>(e + 1)]) ++e;
        reach(row, c, v, out);
        draw_cells(row, c, e, v, out);
        c = e + 1;
    }
}

void ScreenMirror::view_cleared(View& v) const {
    v.grid = grid_;
    v.rows = rows_;
    v.cols = cols_;
    v.attr = attr_;
    v.row = v.col = 1;
    v.wrap = false;
}

bool ScreenMirror::forget_ambiguous(View& v) const {
    if (v.grid.size() != grid_.size()) return false;
    auto ambiguous = [](uint16_t code) {
        if (code == CONT) return false;
        if (code <= 0xFF) return is_line_code(static_cast<uint8_t>(code)) || (code >= 0x80 && is_ambiguous(screen_char(code)));
        // A run of private codes may spell one, and pads it by its width.
        return is_private(code) || is_ambiguous(screen_char(code));
    };
    std::vector<int> from(static_cast<std::size_t>(rows_ + 2), 0);
    for (int r = 1; r <= rows_; ++r) {
        for (int c = 1; c <= cols_ && !from[static_cast<std::size_t>(r)]; ++c)
            if (ambiguous(v.grid[static_cast<std::size_t>((r - 1) * cols_ + (c - 1))].code)) from[static_cast<std::size_t>(r)] = c;
        if (from[static_cast<std::size_t>(r)] && r == rows_) return false;
    }
    const Cell unknown{0xFFFE, 0};  // never a code of the mirror's
    for (int r = rows_; r >= 1; --r) {
        int c = from[static_cast<std::size_t>(r)];
        if (!c) continue;
        std::fill(v.grid.begin() + (r - 1) * cols_ + (c - 1), v.grid.begin() + r * cols_, unknown);
        std::fill(v.grid.begin() + r * cols_, v.grid.begin() + (r + 1) * cols_, unknown);
        v.row = v.col = 0;
    }
    return true;
}

std::string ScreenMirror::draw_changes(View& v, bool place) {
    std::string out;
    if (v.rows != rows_ || v.cols != cols_ || v.grid.size() != grid_.size()) {
        // What the terminal shows is not known: cleared first, the cursor
        // hidden while the screen is drawn.
        if (v.visible != 0) out += "\x1b[?25l";
        v.visible = 0;
        v.attr_known = false;
        sgr_change(0, v, out);
        out += "\x1b[2J";
        v.grid.assign(grid_.size(), Cell{});
        v.rows = rows_;
        v.cols = cols_;
        v.row = v.col = 1;
        v.wrap = false;
    }
    if (!visible_ && v.visible != 0) {
        out += "\x1b[?25l";
        v.visible = 0;
    }
    // The row functions work on the cursor and the attributes alone (the
    // view is copied for the trials); the cells shown are brought up to
    // date a row at a time.
    std::vector<Cell> grid = std::move(v.grid);
    v.grid.clear();
    auto shown = [&grid, this](int r, int c) -> const Cell& {
        return grid[static_cast<std::size_t>((r - 1) * cols_ + (c - 1))];
    };
    std::vector<char> changed(static_cast<std::size_t>(cols_ + 2)), kind(static_cast<std::size_t>(cols_ + 2));
    for (int r = 1; r <= rows_; ++r) {
        // A row the same to the byte needs no closer look.
        const std::size_t at = static_cast<std::size_t>((r - 1) * cols_);
        if (!std::memcmp(&grid_[at], &grid[at], static_cast<std::size_t>(cols_) * sizeof(Cell))) continue;
        bool any = false, pairs = false;
        for (int c = 1; c <= cols_; ++c) {
            const Cell& now = cell(r, c);
            const Cell& was = shown(r, c);
            bool d = !looks_same(now, was);
            changed[static_cast<std::size_t>(c)] = d;
            any = any || d;
            pairs = pairs || now.code > 0xFF || was.code > 0xFF;
        }
        if (!any) {
            // Blanks that only look the same: kept as the mirror has them,
            // so that the row compares equal next time.
            std::copy(grid_.begin() + (r - 1) * cols_, grid_.begin() + r * cols_, grid.begin() + (r - 1) * cols_);
            continue;
        }
        // A changed cell takes the rest of what the terminal draws as one
        // with it, on the screen shown and on the new one: both halves of a
        // double-byte character, and every code of a run of private codes.
        // One sweep each way: what a sweep adds has its other neighbour
        // changed already.
        if (pairs) {
            enum { HALF = 1, PRIVATE = 2 };  // a second half; part of a private pair
            for (int c = 1; c <= cols_; ++c) {
                uint16_t m = cell(r, c).code, w = shown(r, c).code;
                int f = m == CONT || w == CONT ? HALF : 0;
                if (is_private(m) || is_private(w) ||
                    (f && c > 1 && (is_private(cell(r, c - 1).code) || is_private(shown(r, c - 1).code))))
                    f |= PRIVATE;
                kind[static_cast<std::size_t>(c)] = static_cast<char>(f);
            }
            auto joined = [&kind](int left, int right) {
                return (kind[static_cast<std::size_t>(right)] & HALF) ||
                       (kind[static_cast<std::size_t>(left)] & kind[static_cast<std::size_t>(right)] & PRIVATE);
            };
            for (int c = 1; c < cols_; ++c)
                if (changed[static_cast<std::size_t>(c)] && joined(c, c + 1)) changed[static_cast<std::size_t>(c + 1)] = 1;
            for (int c = cols_; c > 1; --c)
                if (changed[static_cast<std::size_t>(c)] && joined(c - 1, c)) changed[static_cast<std::size_t>(c - 1)] = 1;
        }
        // A changed blank tail in the default look: erased to the end of
        // the line, when that takes fewer bytes than writing it.
        int tail = cols_ + 1;
        while (tail > 1 && cell(r, tail - 1).code == ' ' && blank_look_[cell(r, tail - 1).attr] == 0) --tail;
        int first = tail;
        while (first <= cols_ && !changed[static_cast<std::size_t>(first)]) ++first;
        if (first <= cols_) {
            draw_row(r, changed, 1, first - 1, v, out);
            View a = v, b = v;
            std::string wa, wb;
            draw_row(r, changed, first, cols_, a, wa);
            move(r, first, b, &wb);
            if (!b.attr_known || blank_look_[b.attr] != 0) sgr_change(0, b, wb);
            wb += "\x1b[K";
            if (wb.size() < wa.size()) {
                out += wb;
                v = std::move(b);
            } else {
                out += wa;
                v = std::move(a);
            }
        } else {
            draw_row(r, changed, 1, cols_, v, out);
        }
        // Every cell of the row now looks as the mirror's.
        std::copy(grid_.begin() + (r - 1) * cols_, grid_.begin() + r * cols_, grid.begin() + (r - 1) * cols_);
    }
    v.grid = std::move(grid);
    if (visible_ || place) move(row_, col_, v, &out);
    if (place) sgr_change(attr_, v, out);
    if (visible_ && v.visible != 1) {
        out += "\x1b[?25h";
        v.visible = 1;
    }
    out.append(static_cast<std::size_t>(bells_), '\a');
    bells_ = 0;
    return out;
}

}  // namespace host
