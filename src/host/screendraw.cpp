// Drawing the mirror on the terminal: the whole screen again, or only the
// cells that differ from what the terminal is known to show.
#include "screenmirror.h"

#include <algorithm>
#include <cstring>

#include "../text/cp932.h"
#include "termout.h"

namespace host {

namespace {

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

// What the terminal shows is not known: cleared first, the cursor hidden
// while the screen is drawn.
void ScreenMirror::restart(View& v, std::string& out) const {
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

// A changed cell takes the rest of what the terminal draws as one with it,
// on the screen shown (`grid`) and on the new one: both halves of a
// double-byte character, and every code of a run of private codes. One
// sweep each way: what a sweep adds has its other neighbour changed already.
void ScreenMirror::join_changes(int r, const std::vector<Cell>& grid, std::vector<char>& changed,
                                std::vector<char>& kind) const {
    auto shown = [&grid, this](int row, int c) -> const Cell& {
        return grid[static_cast<std::size_t>((row - 1) * cols_ + (c - 1))];
    };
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

// A changed row drawn. A changed blank tail in the default look: erased to
// the end of the line, when that takes fewer bytes than writing it.
void ScreenMirror::draw_changed_row(int r, const std::vector<char>& changed, View& v, std::string& out) const {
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
}

std::string ScreenMirror::draw_changes(View& v, bool place) {
    std::string out;
    if (v.rows != rows_ || v.cols != cols_ || v.grid.size() != grid_.size()) restart(v, out);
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
        if (pairs) join_changes(r, grid, changed, kind);
        draw_changed_row(r, changed, v, out);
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
