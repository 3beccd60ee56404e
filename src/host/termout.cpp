/*
 * Turns screen bytes into UTF-8 one at a time, so what a byte means depends on the state_ left by
 * those before it. A lead byte waits in lead_, an escape sequence gathers in seq_, and raw bytes
 * carried by private codes gather in priv_ until they spell a character. Codes are looked up
 * through screen_char, which tries the line-drawing codes before the cp932 table. Blanks, line
 * pieces or question marks fill the columns that a code took on the program's screen. A run of
 * bytes ends with finish, because held bytes are not in the output until then.
 */
#include "termout.h"

#include "../text/cp932.h"
#include "../text/sjis.h"
#include "sjconv.h"

namespace host {

namespace {

// The single-byte line codes of the DOS/V and AX screen fonts.
uint32_t single_line(uint8_t b) {
    // Two codes lead to each shape, one from each font's set. The second set has its own order:
    // 0x13 is horizontal and 0x14 vertical, while 0x05 is vertical and 0x06 horizontal. The result
    // 0 means "not a line code", and callers test for it.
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
    // The range test must come before the lookup, as the table has just these 25 entries. 0x86AD
    // gives index 11, which is 0x250B.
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
    // Also reached by characters that are no lines at all: a one-column Greek letter is simply
    // followed by a blank.
    default: return ' ';
    }
}

// ASCII stand-ins for the single-byte line codes, for a terminal that
// draws box drawing two columns wide.
char ascii_line(uint32_t cp) {
    switch (cp) {
    case 0x2502: return '|';
    case 0x2500: return '-';
    // Corners have no ASCII shape of their own, so all four become a plus sign.
    default: return '+';
    }
}

// The East Asian ambiguous-width ranges (Unicode's EastAsianWidth "A"), first
// and last code point of each, in order.
const uint32_t ambiguous_ranges[][2] = {
    {0x00A1, 0x00A1}, {0x00A4, 0x00A4}, {0x00A7, 0x00A8}, {0x00AA, 0x00AA}, {0x00AD, 0x00AE},
    {0x00B0, 0x00B4}, {0x00B6, 0x00BA}, {0x00BC, 0x00BF}, {0x00C6, 0x00C6}, {0x00D0, 0x00D0},
    {0x00D7, 0x00D8}, {0x00DE, 0x00E1}, {0x00E6, 0x00E6}, {0x00E8, 0x00EA}, {0x00EC, 0x00ED},
    {0x00F0, 0x00F0}, {0x00F2, 0x00F3}, {0x00F7, 0x00FA}, {0x00FC, 0x00FC}, {0x00FE, 0x00FE},
    {0x0101, 0x0101}, {0x0111, 0x0111}, {0x0113, 0x0113}, {0x011B, 0x011B}, {0x0126, 0x0127},
    {0x012B, 0x012B}, {0x0131, 0x0133}, {0x0138, 0x0138}, {0x013F, 0x0142}, {0x0144, 0x0144},
    {0x0148, 0x014B}, {0x014D, 0x014D}, {0x0152, 0x0153}, {0x0166, 0x0167}, {0x016B, 0x016B},
    {0x01CE, 0x01CE}, {0x01D0, 0x01D0}, {0x01D2, 0x01D2}, {0x01D4, 0x01D4}, {0x01D6, 0x01D6},
    {0x01D8, 0x01D8}, {0x01DA, 0x01DA}, {0x01DC, 0x01DC}, {0x0251, 0x0251}, {0x0261, 0x0261},
    {0x02C4, 0x02C4}, {0x02C7, 0x02C7}, {0x02C9, 0x02CB}, {0x02CD, 0x02CD}, {0x02D0, 0x02D0},
    {0x02D8, 0x02DB}, {0x02DD, 0x02DD}, {0x02DF, 0x02DF}, {0x0300, 0x036F}, {0x0391, 0x03A1},
    {0x03A3, 0x03A9}, {0x03B1, 0x03C1}, {0x03C3, 0x03C9}, {0x0401, 0x0401}, {0x0410, 0x044F},
    {0x0451, 0x0451}, {0x2010, 0x2010}, {0x2013, 0x2016}, {0x2018, 0x2019}, {0x201C, 0x201D},
    {0x2020, 0x2022}, {0x2024, 0x2027}, {0x2030, 0x2030}, {0x2032, 0x2033}, {0x2035, 0x2035},
    {0x203B, 0x203B}, {0x203E, 0x203E}, {0x2074, 0x2074}, {0x207F, 0x207F}, {0x2081, 0x2084},
    {0x20AC, 0x20AC}, {0x2103, 0x2103}, {0x2105, 0x2105}, {0x2109, 0x2109}, {0x2113, 0x2113},
    {0x2116, 0x2116}, {0x2121, 0x2122}, {0x2126, 0x2126}, {0x212B, 0x212B}, {0x2153, 0x2154},
    {0x215B, 0x215E}, {0x2160, 0x216B}, {0x2170, 0x2179}, {0x2189, 0x2189}, {0x2190, 0x2199},
    {0x21B8, 0x21B9}, {0x21D2, 0x21D2}, {0x21D4, 0x21D4}, {0x21E7, 0x21E7}, {0x2200, 0x2200},
    {0x2202, 0x2203}, {0x2207, 0x2208}, {0x220B, 0x220B}, {0x220F, 0x220F}, {0x2211, 0x2211},
    {0x2215, 0x2215}, {0x221A, 0x221A}, {0x221D, 0x2220}, {0x2223, 0x2223}, {0x2225, 0x2225},
    {0x2227, 0x222C}, {0x222E, 0x222E}, {0x2234, 0x2237}, {0x223C, 0x223D}, {0x2248, 0x2248},
    {0x224C, 0x224C}, {0x2252, 0x2252}, {0x2260, 0x2261}, {0x2264, 0x2267}, {0x226A, 0x226B},
    {0x226E, 0x226F}, {0x2282, 0x2283}, {0x2286, 0x2287}, {0x2295, 0x2295}, {0x2299, 0x2299},
    {0x22A5, 0x22A5}, {0x22BF, 0x22BF}, {0x2312, 0x2312}, {0x2460, 0x24E9}, {0x24EB, 0x254B},
    {0x2550, 0x2573}, {0x2580, 0x258F}, {0x2592, 0x2595}, {0x25A0, 0x25A1}, {0x25A3, 0x25A9},
    {0x25B2, 0x25B3}, {0x25B6, 0x25B7}, {0x25BC, 0x25BD}, {0x25C0, 0x25C1}, {0x25C6, 0x25C8},
    {0x25CB, 0x25CB}, {0x25CE, 0x25D1}, {0x25E2, 0x25E5}, {0x25EF, 0x25EF}, {0x2605, 0x2606},
    {0x2609, 0x2609}, {0x260E, 0x260F}, {0x261C, 0x261C}, {0x261E, 0x261E}, {0x2640, 0x2640},
    {0x2642, 0x2642}, {0x2660, 0x2661}, {0x2663, 0x2665}, {0x2667, 0x266A}, {0x266C, 0x266D},
    {0x266F, 0x266F}, {0x269E, 0x269F}, {0x26BF, 0x26BF}, {0x26C6, 0x26CD}, {0x26CF, 0x26D3},
    {0x26D5, 0x26E1}, {0x26E3, 0x26E3}, {0x26E8, 0x26E9}, {0x26EB, 0x26F1}, {0x26F4, 0x26F4},
    {0x26F6, 0x26F9}, {0x26FB, 0x26FC}, {0x26FE, 0x26FF}, {0x273D, 0x273D}, {0x2776, 0x277F},
    {0x2B56, 0x2B59}, {0x3248, 0x324F}, {0xE000, 0xF8FF}, {0xFE00, 0xFE0F}, {0xFFFD, 0xFFFD},
};

}  // namespace

bool is_ambiguous(uint32_t cp) {
    // Binary search over the half-open span lo to hi. It relies on the ranges being sorted and not
    // overlapping, so a new range has to go in at its place.
    std::size_t lo = 0, hi = sizeof ambiguous_ranges / sizeof ambiguous_ranges[0];
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (cp < ambiguous_ranges[mid][0]) hi = mid;
        else if (cp > ambiguous_ranges[mid][1]) lo = mid + 1;
        else return true;
    }
    return false;
}

bool is_line_code(uint8_t b) { return single_line(b) != 0; }

uint32_t screen_char(uint16_t code) {
    // The line codes all lie below 0x20, so they must be tried before the test that answers 0 for
    // the remaining control codes.
    if (code < 0x100) {
        if (uint32_t cp = single_line(static_cast<uint8_t>(code))) return cp;
        if (code < 0x20) return 0;
        return cp932_decode(code);
    }
    if (uint32_t cp = pc98_line(code)) return cp;
    return cp932_decode(code);
}

bool is_wide(uint32_t cp) {
    // The half-width katakana, 0xFF61 to 0xFF9F, fall between two of these ranges and so count as
    // one column.
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
           (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
           (cp >= 0x1F680 && cp <= 0x1F6FF) || (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// 0x3042 is 2 under either setting, while 0x2500 is 1 or 2 depending on ambiguous_wide_.
int TermOut::width(uint32_t cp) const { return is_wide(cp) || (ambiguous_wide_ && is_ambiguous(cp)) ? 2 : 1; }

void TermOut::flush_private(std::string& out) {
    // Bytes that spell no character: each code as "?" in its two columns.
    for (std::size_t i = 0; i < priv_.size(); ++i) out += "? ";
    // With nothing held this whole method does nothing, so callers need not test priv_ first.
    priv_.clear();
}

void TermOut::private_byte(char b, std::string& out) {
    uint8_t u = static_cast<uint8_t>(b);
    if (u < 0x80) {
        // A backslash or colon of a host name: itself.
        flush_private(out);
        out += b;
        out += ' ';
        return;
    }
    // A byte of the form 10xxxxxx continues a character; anything else starts one. A start while
    // bytes are held means the held ones can't be completed, and a continuation with nothing held
    // belongs to no character.
    bool lead = (u & 0xC0) != 0x80;
    if (!priv_.empty() && lead) flush_private(out);
    if (priv_.empty() && !lead) {
        out += "? ";
        return;
    }
    priv_ += b;
    std::size_t n = static_cast<std::size_t>(utf8_len(static_cast<uint8_t>(priv_[0])));
    // utf8_len gives 0 for a byte that can't start a sequence, such as 0xFF. Waiting for more
    // bytes would then have no end.
    if (n < 2) {
        flush_private(out);
        return;
    }
    if (priv_.size() < n) return;
    std::size_t len = 0;
    uint32_t cp = ::utf8_next(priv_.data(), n, 0, len);
    // A zero len marks a malformed sequence. The code points 0x80 to 0x9F are control characters
    // that a terminal could act on, so they are shown as question marks too.
    if (!len || (cp >= 0x80 && cp < 0xA0)) {
        flush_private(out);
        return;
    }
    // The character, then blanks to the two columns of each code.
    put_utf8(out, cp);
    // Each of the n bytes came in a two-column code. For C3 A9 (0x00E9) n is 2, so the character
    // is followed by three blanks, or by two where ambiguous characters are wide. As n is at least
    // 2 here, the count can't go below zero.
    out.append(2 * n - static_cast<std::size_t>(width(cp)), ' ');
    priv_.clear();
}

void TermOut::put(uint8_t b, std::string& out) {
    // Any byte but another private lead ends a private character, and its marks must go out before
    // that byte's own output. After a private lead the decision waits for the second byte, in the
    // LEAD state.
    if (!priv_.empty() && state_ == NORMAL && b != SJ_PRIVATE_LEAD) flush_private(out);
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
        // Control bytes such as CR and LF pass through here unchanged. The line codes are held
        // back, since the terminal would take them for controls.
        if (b < 0x80 && !single_line(b)) {
            out += static_cast<char>(b);
            return;
        }
        if (uint32_t cp = screen_char(b)) {
            // One column here: a character the terminal would draw two
            // columns wide is drawn in ASCII.
            if (ambiguous_wide_ && is_ambiguous(cp)) out += single_line(b) ? ascii_line(cp) : '?';
            else put_utf8(out, cp);
        } else {
            out += '?';
        }
        return;
    case LEAD: {
        // The state is reset first because put may be called again below, and that call has to
        // read its byte as a fresh one.
        state_ = NORMAL;
        // The byte can't be a second byte, so it is not swallowed: a lead byte followed by CR
        // gives a question mark and then the CR.
        if (b < 0x40 || b == 0x7F || b > 0xFC) {
            flush_private(out);
            out += '?';  // a lead byte without its second byte
            put(b, out);
            return;
        }
        uint16_t code = static_cast<uint16_t>(lead_ << 8 | b);
        if (lead_ == SJ_PRIVATE_LEAD) {
            int raw = sj_private_byte(b);
            // A negative value means that this lead byte came with a trail that carries no raw
            // byte, and the code is looked up like any other.
            if (raw >= 0) {
                private_byte(static_cast<char>(raw), out);
                return;
            }
        }
        flush_private(out);
        uint32_t cp = screen_char(code);
        if (!cp) {
            out += "??";
            return;
        }
        // 0x86A2 becomes 0x2500 and, on a terminal with narrow lines, a second 0x2500 to keep the
        // line unbroken. 0x86A4, a vertical, gets a blank, and a kanji needs nothing more.
        put_utf8(out, cp);
        // Two columns on the program's screen: a character the terminal
        // shows one column wide gets its second column here.
        if (width(cp) == 1) put_utf8(out, continuation(cp));
        return;
    }
    case ESC:
        if (b == '[') {
            // Assigning here starts the sequence afresh, so seq_ need not be cleared when one
            // ends.
            seq_ = "\x1b[";
            state_ = CSI;
            return;
        }
        // Must come before the call to put below: in the ESC state the same byte would end up here
        // again without end.
        state_ = NORMAL;
        if (b == '0' || b == '1') return;  // XSCRIPT mode: nothing to do here
        out += '\x1b';
        put(b, out);
        return;
    case CSI:
        seq_ += static_cast<char>(b);
        // A byte from 0x40 to 0x7E is the final byte of a control sequence; parameters and
        // intermediates lie below it.
        if (b >= 0x40 && b <= 0x7E) {
            state_ = NORMAL;
            csi_done(out);
        } else if (seq_.size() > 32) {
            // Limits what is held when no final byte comes. The ESC and the bracket count towards
            // the 32, and the bytes after this are read as ordinary text.
            state_ = NORMAL;
            out += seq_;
        }
        return;
    }
}

void TermOut::csi_done(std::string& out) {
    // Positions and colours, the most of them, go out as they are.
    char final = seq_.back();
    // Just these four final bytes can need translating, and then only for an exact match of the
    // whole sequence. ESC[>5h and ESC[1v hide the cursor, ESC[>5l and ESC[0v show it, in xterm's
    // form ?25; something like ESC[J goes out untouched.
    if (final != 'h' && final != 'l' && final != 'v' && final != 'J') out += seq_;
    else if (seq_ == "\x1b[>5h" || seq_ == "\x1b[1v") out += "\x1b[?25l";
    else if (seq_ == "\x1b[>5l" || seq_ == "\x1b[0v") out += "\x1b[?25h";
    else if (seq_ == "\x1b[2J") out += "\x1b[2J\x1b[H";  // the PC-9801 console homes the cursor too
    else out += seq_;
}

void TermOut::finish(std::string& out) {
    // Private bytes go first, as they came before a lead byte that is still waiting.
    flush_private(out);
    if (state_ == LEAD) out += '?';
    else if (state_ == CSI) out += seq_;
    // The next put starts a new run; the width setting is kept.
    state_ = NORMAL;
}

}  // namespace host
