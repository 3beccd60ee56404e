#include "termout.h"

#include "../core/sjis.h"
#include "sjconv.h"

namespace host {

namespace {

// The single-byte line codes of the DOS/V and AX screen fonts.
uint32_t single_line(uint8_t b) {
    switch (b) {
    case 0x01: case 0x15: return 0x250C;  // top-left
    case 0x02: case 0x16: return 0x2510;  // top-right
    case 0x03: case 0x18: return 0x2514;  // bottom-left
    case 0x04: case 0x17: return 0x2518;  // bottom-right
    case 0x05: case 0x14: return 0x2502;  // vertical
    case 0x06: case 0x13: return 0x2500;  // horizontal
    default: return 0;
    }
}

// The PC-9801's own line-drawing codes 0x86A2..0x86BA.
uint32_t pc98_line(uint16_t code) {
    static const uint32_t table[] = {
        0x2500, 0x2501, 0x2502, 0x2503, 0x2504, 0x2505, 0x2506, 0x2507,  // A2..A9
        0x2508, 0x2509, 0x250A, 0x250B, 0x250C, 0x250D, 0x250E, 0x250F,  // AA..B1
        0x2510, 0x2511, 0x2512, 0x2513, 0x2514, 0x2515, 0x2516, 0x2517,  // B2..B9
        0x2518,                                                          // BA
    };
    if (code < 0x86A2 || code > 0x86BA) return 0;
    return table[code - 0x86A2];
}

// The piece that continues a one-column line-drawing character into its
// second column: a line for the pieces that join to the right, else blank.
uint32_t continuation(uint32_t cp) {
    switch (cp) {
    case 0x2500: case 0x250C: case 0x2514: case 0x251C: case 0x252C: case 0x2534: case 0x253C:
    case 0x250D: case 0x2515:
        return 0x2500;
    case 0x2501: case 0x250F: case 0x2517: case 0x2523: case 0x2533: case 0x253B: case 0x254B:
    case 0x250E: case 0x2516:
        return 0x2501;
    case 0x2504: return 0x2504;
    case 0x2505: return 0x2505;
    case 0x2508: return 0x2508;
    case 0x2509: return 0x2509;
    default: return ' ';
    }
}

}  // namespace

uint32_t screen_char(uint16_t code) {
    if (code < 0x100) {
        if (uint32_t cp = single_line(static_cast<uint8_t>(code))) return cp;
        if (code < 0x20) return 0;
        return sjis_char_to_unicode(code);
    }
    if (uint32_t cp = pc98_line(code)) return cp;
    return sjis_char_to_unicode(code);
}

bool is_wide(uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
           (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

void TermOut::put(uint8_t b, std::string& out) {
    switch (state_) {
    case NORMAL:
        if (b == 0x1B) {
            state_ = ESC;
            return;
        }
        if (iskanji(b)) {
            lead_ = b;
            state_ = LEAD;
            return;
        }
        if (b < 0x80 && !single_line(b)) {
            out += static_cast<char>(b);
            return;
        }
        if (uint32_t cp = screen_char(b)) put_utf8(out, cp);
        else out += '?';
        return;
    case LEAD: {
        state_ = NORMAL;
        if (b < 0x40 || b == 0x7F || b > 0xFC) {
            out += '?';  // a lead byte without its second byte
            put(b, out);
            return;
        }
        uint16_t code = static_cast<uint16_t>(lead_ << 8 | b);
        uint32_t cp = screen_char(code);
        if (!cp) {
            out += "??";
            return;
        }
        put_utf8(out, cp);
        // Two columns on the program's screen: a character the terminal
        // shows one column wide gets its second column here.
        if (!is_wide(cp)) put_utf8(out, continuation(cp));
        return;
    }
    case ESC:
        if (b == '[') {
            seq_ = "\x1b[";
            state_ = CSI;
            return;
        }
        state_ = NORMAL;
        if (b == '0' || b == '1') return;  // XSCRIPT mode: nothing to do here
        out += '\x1b';
        put(b, out);
        return;
    case CSI:
        seq_ += static_cast<char>(b);
        if (b >= 0x40 && b <= 0x7E) {
            state_ = NORMAL;
            csi_done(out);
        } else if (seq_.size() > 32) {
            state_ = NORMAL;
            out += seq_;
        }
        return;
    }
}

void TermOut::csi_done(std::string& out) {
    if (seq_ == "\x1b[>5h" || seq_ == "\x1b[1v") out += "\x1b[?25l";
    else if (seq_ == "\x1b[>5l" || seq_ == "\x1b[0v") out += "\x1b[?25h";
    else if (seq_ == "\x1b[2J") out += "\x1b[2J\x1b[H";  // the PC-9801 console homes the cursor too
    else out += seq_;
}

void TermOut::finish(std::string& out) {
    if (state_ == LEAD) out += '?';
    else if (state_ == CSI) out += seq_;
    state_ = NORMAL;
}

}  // namespace host
