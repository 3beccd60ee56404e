#include "keydecode.h"

#include "sjconv.h"

namespace host {

namespace {

// DOS scan codes of the keys the terminal sends as CSI n ~.
int tilde_scan(int n) {
    switch (n) {
    case 1: case 7: return 0x47;   // Home
    case 2: return 0x52;           // Insert
    case 3: return 0x53;           // Delete
    case 4: case 8: return 0x4F;   // End
    case 5: return 0x49;           // PgUp
    case 6: return 0x51;           // PgDn
    case 11: return 0x3B;          // F1
    case 12: return 0x3C;
    case 13: return 0x3D;
    case 14: return 0x3E;
    case 15: return 0x3F;          // F5
    case 17: return 0x40;
    case 18: return 0x41;
    case 19: return 0x42;
    case 20: return 0x43;
    case 21: return 0x44;          // F10
    default: return 0;
    }
}

// Scan codes of the keys sent as CSI letter or SS3 letter.
int letter_scan(char c) {
    switch (c) {
    case 'A': return 0x48;  // up
    case 'B': return 0x50;  // down
    case 'C': return 0x4D;  // right
    case 'D': return 0x4B;  // left
    case 'H': return 0x47;  // Home
    case 'F': return 0x4F;  // End
    case 'P': return 0x3B;  // F1 to F4
    case 'Q': return 0x3C;
    case 'R': return 0x3D;
    case 'S': return 0x3E;
    default: return 0;
    }
}

}  // namespace

KeyDecoder::Result KeyDecoder::decode(std::string& raw, std::deque<uint8_t>& keys, bool final, bool& brk) {
    brk = false;
    std::size_t i = 0;
    while (i < raw.size()) {
        uint8_t c = raw[i];
        if (c == 0x03) {
            brk = true;
            raw.erase(0, i + 1);
            return DONE;
        }
        if (c == 0x1B) {
            if (i + 1 >= raw.size()) {
                if (!final) break;
                keys.push_back(0x1B);
                ++i;
                continue;
            }
            char k = raw[i + 1];
            if (k == '[' && i + 2 < raw.size() && raw[i + 2] == '[') {
                // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
                if (i + 3 >= raw.size()) {
                    if (!final) break;
                    keys.push_back(0x1B);
                    ++i;
                    continue;
                }
                char f = raw[i + 3];
                if (f >= 'A' && f <= 'E') {
                    keys.push_back(0x00);
                    keys.push_back(static_cast<uint8_t>(0x3B + (f - 'A')));
                }
                i += 4;
                continue;
            }
            if (k == '[' || k == 'O') {
                // Parameters, then one final byte.
                std::size_t j = i + 2;
                while (j < raw.size() && static_cast<uint8_t>(raw[j]) >= 0x20 && static_cast<uint8_t>(raw[j]) < 0x40) ++j;
                if (j >= raw.size()) {
                    if (!final) break;
                    // An unfinished sequence: the escape alone, the rest as typed.
                    keys.push_back(0x1B);
                    ++i;
                    continue;
                }
                char f = raw[j];
                std::string params = raw.substr(i + 2, j - i - 2);
                int scan = 0;
                if (f == '~') {
                    int n = 0;
                    for (char p : params) {
                        if (p == ';') break;
                        if (p >= '0' && p <= '9') n = n * 10 + (p - '0');
                    }
                    scan = tilde_scan(n);
                } else {
                    scan = letter_scan(f);
                }
                if (scan) {
                    keys.push_back(0x00);
                    keys.push_back(static_cast<uint8_t>(scan));
                }
                i = j + 1;  // an unknown sequence is dropped
                continue;
            }
            keys.push_back(0x1B);
            ++i;
            continue;
        }
        if (c == 0x7F) {
            keys.push_back(0x08);  // the terminal's backspace key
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
        if (i + n > raw.size()) {
            if (!final) break;
            i = raw.size();
            continue;
        }
        std::string sj = utf8_to_sjis(raw.substr(i, static_cast<std::size_t>(n)), false);
        for (char s : sj) keys.push_back(static_cast<uint8_t>(s));
        i += static_cast<std::size_t>(n);
    }
    raw.erase(0, i);
    return raw.empty() ? DONE : NEED_MORE;
}

}  // namespace host
