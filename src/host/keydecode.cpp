#include "keydecode.h"

#include "sjconv.h"

namespace host {

namespace {

// The DOS scan codes of the keys the program gives a meaning, sent as
// CSI n ~ or CSI n ; modifier ~ (Home, End, PgUp, PgDn, F5 to F8, shift-F8
// as xterm sends it, and as the Linux console and rxvt send it: F18, 32);
// 0 for the rest, which are dropped.
int tilde_scan(int n, int mod) {
    if (mod == 2 && n == 19) return 0x5B;  // shift-F8
    if (mod <= 1) {
        switch (n) {
        case 15: return 0x3F;  // F5
        case 17: return 0x40;  // F6
        case 18: return 0x41;  // F7
        case 19: return 0x42;  // F8
        case 32: return 0x5B;  // shift-F8
        default: break;
        }
    }
    switch (n) {
    case 1:
    case 7: return 0x47;  // Home
    case 4:
    case 8: return 0x4F;  // End
    case 5: return 0x49;  // PgUp
    case 6: return 0x51;  // PgDn
    default: return 0;
    }
}

// The scan code of CSI n ~ or CSI n ; modifier ~, from its parameters. A
// number past any key's is no key: it stops growing there, never wrapping
// round to a key's number.
int tilde_key(const std::string& params) {
    int n = 0, mod = 0;
    bool second = false;
    for (char p : params) {
        if (p == ';') {
            if (second) break;
            second = true;
            continue;
        }
        int& v = second ? mod : n;
        if (p >= '0' && p <= '9') v = v < 10000 ? v * 10 + (p - '0') : 10000;
    }
    return tilde_scan(n, mod);
}

// The same for the keys sent as CSI letter or SS3 letter (the arrows,
// Home and End).
int letter_scan(char c) {
    switch (c) {
    case 'A': return 0x48;  // up
    case 'B': return 0x50;  // down
    case 'C': return 0x4D;  // right
    case 'D': return 0x4B;  // left
    case 'H': return 0x47;  // Home
    case 'F': return 0x4F;  // End
    default: return 0;
    }
}

}  // namespace

// An escape at raw[i] and what follows it: a key's sequence, a mouse
// report, or the escape key alone; i goes past what was taken. False,
// with i where it was, when the sequence may not be complete yet.
bool KeyDecoder::escape(const std::string& raw, std::size_t& i, std::deque<uint8_t>& keys, bool final) {
    if (i + 1 >= raw.size()) {
        if (!final) return false;
        keys.push_back(0x1B);
        ++i;
        return true;
    }
    char k = raw[i + 1];
    if (k == '[' && i + 2 < raw.size() && raw[i + 2] == '[') {
        // The Linux console's F1 to F5, ESC [ [ A to ESC [ [ E:
        // F5 kept, the others dropped.
        if (i + 3 >= raw.size()) {
            if (!final) return false;
            keys.push_back(0x1B);
            ++i;
            return true;
        }
        if (raw[i + 3] == 'E') {
            keys.push_back(0x00);
            keys.push_back(0x3F);
        }
        i += 4;
        return true;
    }
    if (k == '[' || k == 'O') {
        // Parameters, then one final byte.
        std::size_t j = i + 2;
        while (j < raw.size() && static_cast<uint8_t>(raw[j]) >= 0x20 && static_cast<uint8_t>(raw[j]) < 0x40) ++j;
        if (j >= raw.size()) {
            if (!final) return false;
            // An unfinished sequence: the escape alone, the rest as typed.
            keys.push_back(0x1B);
            ++i;
            return true;
        }
        char f = raw[j];
        std::string params = raw.substr(i + 2, j - i - 2);
        if (k == '[' && !params.empty() && params[0] == '<' && (f == 'M' || f == 'm')) {
            mouse(params, f, keys);
            i = j + 1;
            return true;
        }
        int scan = 0;
        if (f == '~') {
            scan = tilde_key(params);
        } else {
            scan = letter_scan(f);
        }
        if (scan) {
            keys.push_back(0x00);
            keys.push_back(static_cast<uint8_t>(scan));
        }
        i = j + 1;  // an unknown sequence is dropped
        return true;
    }
    keys.push_back(0x1B);
    ++i;
    return true;
}

KeyDecoder::Result KeyDecoder::decode(std::string& raw, std::deque<uint8_t>& keys, bool final, Event& ev) {
    ev = NONE;
    std::size_t i = 0;
    while (i < raw.size()) {
        uint8_t c = raw[i];
        if (c == 0x03 || c == 0x1A) {
            ev = c == 0x03 ? BREAK : SUSPEND;
            raw.erase(0, i + 1);
            return DONE;
        }
        if (c == 0x1B) {
            if (!escape(raw, i, keys, final)) break;
            continue;
        }
        if (c == 0x7F) {
            keys.push_back(0x08);  // the terminal's backspace key
            ++i;
            continue;
        }
        if (c == 0) {
            // A NUL (Ctrl-Space) would lead the next key as a scan code.
            ++i;
            continue;
        }
        if (c < 0x80) {
            keys.push_back(c);
            ++i;
            continue;
        }
        int n = utf8_len(c);
        if (n < 2) {
            ++i;  // not UTF-8: dropped
            continue;
        }
        // A lead byte without its continuation bytes is dropped alone:
        // the keys after it are keys of their own.
        std::size_t have = 1;
        while (have < static_cast<std::size_t>(n) && i + have < raw.size() &&
               (static_cast<uint8_t>(raw[i + have]) & 0xC0) == 0x80)
            ++have;
        if (have < static_cast<std::size_t>(n) && i + have < raw.size()) {
            ++i;
            continue;
        }
        if (i + n > raw.size()) {
            if (!final) break;
            i = raw.size();
            continue;
        }
        // A character that Shift_JIS lacks becomes the host's private codes,
        // as in host names, never "?", which a pattern reads as a wildcard.
        std::string sj = utf8_to_sjis(raw.substr(i, static_cast<std::size_t>(n)), true);
        for (char s : sj) keys.push_back(static_cast<uint8_t>(s));
        i += static_cast<std::size_t>(n);
    }
    raw.erase(0, i);
    return raw.empty() ? DONE : NEED_MORE;
}

void KeyDecoder::mouse(const std::string& params, char final, std::deque<uint8_t>& keys) {
    // "<" button ";" column ";" row
    int v[3] = {0, 0, 0}, n = 0;
    for (std::size_t p = 1; p < params.size() && n < 3; ++p) {
        char c = params[p];
        if (c == ';') ++n;
        else if (c >= '0' && c <= '9') v[n] = v[n] < 100000 ? v[n] * 10 + (c - '0') : 100000;
        else return;
    }
    if (n != 2 || final != 'M') return;  // a release, or no report at all
    const int button = v[0] & ~(4 | 8 | 16);  // shift, meta, control
    dos::MouseEvent e;
    e.col = v[1];
    e.row = v[2];
    if (button == 64 || button == 65) {
        e.kind = button == 64 ? dos::MouseEvent::WHEELUP : dos::MouseEvent::WHEELDOWN;
    } else if (button == 0) {
        // A second press at the same cell within 400 ms is a double click;
        // a third starts again.
        auto now = std::chrono::steady_clock::now();
        bool twice = last_single_ && e.row == last_row_ && e.col == last_col_ &&
                     now - last_click_ < std::chrono::milliseconds(400);
        e.kind = twice ? dos::MouseEvent::DOUBLE : dos::MouseEvent::CLICK;
        last_single_ = !twice;
        last_click_ = now;
        last_row_ = e.row;
        last_col_ = e.col;
    } else {
        return;  // the other buttons, and motion
    }
    mice.push_back(e);
    keys.push_back(0x00);
    keys.push_back(0xFE);
}

}  // namespace host
