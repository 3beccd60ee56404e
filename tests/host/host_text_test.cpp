// The Linux side's text handling: Shift_JIS and UTF-8 both ways, and the
// terminal driver's output.
#include <gtest/gtest.h>
#include <iconv.h>

#include "../../src/text/cp932.h"
#include "../../src/host/sjconv.h"
#include "../../src/host/screenmirror.h"
#include "../../src/host/termout.h"
#include "../sim/vscreen.h"

using host::sjis_to_utf8;
using host::utf8_to_sjis;

TEST(SjisUtf8, ConvertsBothWaysAndKeepsWholeNamesExact) {
    struct Case {
        std::string utf8, shown;  // shown: the Shift_JIS form of the name as displayed
    } cases[] = {
        {"README.TXT", "README.TXT"},
        {"表示", "\x95\x5C\x8E\xA6"},          // the second byte of 表 is a backslash
        {"ｶﾀｶﾅ", "\xB6\xC0\xB6\xC5"},          // half-width katakana, one byte each
        {"caf\xC3\xA9", "caf?"},               // é is not in CP932
        {"bad\xFF\xFE", "bad??"},              // not UTF-8 at all
        {"\xF0\x9F\x98\x80.txt", "?.txt"},      // a character outside the BMP
        {"\xEE\x80\x80", "?"},                 // the private area reads back as bytes, so it is escaped
        {"ctl\x01\x1b", "ctl\x01\x1b"},         // control bytes pass; the program draws them as "?"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_to_sjis(c.utf8, false), c.shown) << c.utf8;
        std::string whole = utf8_to_sjis(c.utf8, true);
        EXPECT_EQ(sjis_to_utf8(whole), c.utf8) << c.utf8;
    }
}

TEST(SjisUtf8, UndecodableShiftJisBecomesQuestionMarks) {
    EXPECT_EQ(sjis_to_utf8("A\x81"), "A?");      // a lead byte at the end
    EXPECT_EQ(sjis_to_utf8("\x85\x40"), "?");    // a code CP932 leaves empty
    EXPECT_EQ(sjis_to_utf8("\x5C\x7E"), "\\~");  // the two ASCII positions stay ASCII
}

// The built-in tables answer as iconv's CP932 converter does, for every
// code both ways.
TEST(SjisUtf8, TablesAgreeWithIconv) {
    iconv_t dec = iconv_open("UTF-32LE", "CP932"), enc = iconv_open("CP932", "UTF-32LE");
    ASSERT_NE(dec, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(enc, reinterpret_cast<iconv_t>(-1));
    auto conv = [](iconv_t cd, const char* in, std::size_t n, char* out, std::size_t cap) -> std::size_t {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(in);
        char* op = out;
        std::size_t il = n, ol = cap;
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il) return 0;
        return cap - ol;
    };
    int wrong = 0;
    for (uint32_t code = 1; code < 0x10000 && wrong < 10; ++code) {
        char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
        uint32_t cp[2] = {};
        std::size_t got = code < 0x100 ? conv(dec, in + 1, 1, reinterpret_cast<char*>(cp), sizeof cp)
                                       : conv(dec, in, 2, reinterpret_cast<char*>(cp), sizeof cp);
        uint32_t want = got == 4 ? cp[0] : 0;
        if (cp932_decode(static_cast<uint16_t>(code)) != want) {
            ADD_FAILURE() << std::hex << "decode " << code;
            ++wrong;
        }
    }
    for (uint32_t u = 0x80; u < 0x30000 && wrong < 10; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        unsigned char out[4];
        std::size_t got = conv(enc, reinterpret_cast<const char*>(&u), 4, reinterpret_cast<char*>(out), sizeof out);
        uint16_t want = got == 1 ? out[0] : got == 2 ? static_cast<uint16_t>(out[0] << 8 | out[1]) : 0;
        if (cp932_encode(u) != want) {
            ADD_FAILURE() << std::hex << "encode U+" << u;
            ++wrong;
        }
    }
    iconv_close(dec);
    iconv_close(enc);
}

static std::string term(const std::string& bytes) {
    host::TermOut t;
    std::string out;
    for (char c : bytes) t.put(static_cast<uint8_t>(c), out);
    t.finish(out);
    return out;
}

TEST(TermOut, MapsSequencesAndKeepsColumns) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\x1b[>5h", "\x1b[?25l"},
        {"\x1b[>5l", "\x1b[?25h"},
        {"\x1b[1v", "\x1b[?25l"},
        {"\x1b[0v", "\x1b[?25h"},
        {"\x1b" "0A\x1b" "1B", "AB"},
        {"\x1b[2J", "\x1b[2J\x1b[H"},
        {"\x1b[5;20H\x1b[7;46m\x1b[0K\x1b[J", "\x1b[5;20H\x1b[7;46m\x1b[0K\x1b[J"},
        {"\x95\x5C\x8E\xA6", "表示"},
        {"\xB6", "ｶ"},
        // New JIS pieces: one column wide in a terminal, so each gets its
        // second column, a line where the piece joins to the right.
        {"\x84\xA1\x84\x9F\x84\xA2", "┌─" "──" "┐ "},
        {"\x84\xA0", "│ "},
        {"\x84\xAC\x84\xAA\x84\xAD", "┏━" "━━" "┓ "},
        // PC-9801 pieces.
        {"\x86\xAE\x86\xA2\x86\xB2\x86\xA4\x86\xB6\x86\xBA", "┌─" "──" "┐ " "│ " "└─" "┘ "},
        // DOS/V and AX single-byte codes.
        {"\x01\x06\x06\x02\x05\x20\x03\x04", "┌──┐│ └┘"},
        {"\x15\x13\x16\x14\x18\x17", "┌─┐│└┘"},
        // The full-width bar of the generic set is two columns already.
        {"\x81\x62", "｜"},
        {"\x81", "?"},
        {"\x81\x1b[0m", "?\x1b[0m"},
    };
    for (const Case& c : cases) EXPECT_EQ(term(c.in), c.out);
}

static std::string term_wide(const std::string& bytes) {
    host::TermOut t;
    t.set_ambiguous_wide(true);
    std::string out;
    for (char c : bytes) t.put(static_cast<uint8_t>(c), out);
    t.finish(out);
    return out;
}

TEST(TermOut, AmbiguousWidthCharactersArePaddedOnlyWhereTheTerminalDrawsThemNarrow) {
    struct Case {
        std::string in, narrow, wide;
    } cases[] = {
        // Frames: two columns each way.
        {"\x84\xA1\x84\x9F\x84\xA2", "┌───┐ ", "┌─┐"},
        {"\x86\xAE\x86\xA2\x86\xB2", "┌───┐ ", "┌─┐"},
        // ○ ※ → Α Я
        {"\x81\x9B\x81\xA6\x81\xA8", "○ ※ → ", "○※→"},
        {"\x83\x9F\x84\x60", "Α Я ", "ΑЯ"},
        // Wide characters are never padded.
        {"\x95\x5C\x81\x62", "表｜", "表｜"},
        // The single-byte line codes take one column: ASCII where the
        // terminal would draw box drawing two columns wide.
        {"\x01\x06\x02\x05\x03\x04", "┌─┐│└┘", "+-+|++"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(term(c.in), c.narrow) << c.narrow;
        EXPECT_EQ(term_wide(c.in), c.wide) << c.wide;
    }
}

TEST(TermOut, PrivateCodesShowTheCharacterTheySpellInTheirColumns) {
    struct Case {
        std::string utf8, shown, wide;  // wide: with ambiguous characters two columns wide
    } cases[] = {
        {"\xC3\xA9", "\xC3\xA9   ", "\xC3\xA9  "},                  // é: 2 codes, 4 columns; ambiguous
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80      ", "\xF0\x9F\x98\x80      "},  // 😀: 8 columns, wide
        {"a\xC5\x9F" "b", "a\xC5\x9F   b", "a\xC5\x9F   b"},            // ş: narrow either way
        {"\xFF", "? ", "? "},                                             // a byte that is no UTF-8
        {"\xC3", "? ", "? "},                                             // half a character
    };
    for (const Case& c : cases) {
        std::string sj = utf8_to_sjis(c.utf8, true);
        EXPECT_EQ(term(sj), c.shown) << c.utf8;
        EXPECT_EQ(term_wide(sj), c.wide) << c.utf8;
    }
    // An escape sequence after half a character ends it.
    EXPECT_EQ(term(utf8_to_sjis("\xE8\xA1", true) + "\x1b[0m"), "? ? \x1b[0m");
}

// The host's mirror of the screen: drawing its repaint on a screen that
// shows something else gives what the program had drawn, cell by cell.
TEST(ScreenMirror, RepaintDrawsWhatTheProgramDrew) {
    const std::string blank73(73, ' ');
    const std::string cases[] = {
        // Title in colour, a frame, a double-byte character of which the
        // second half is overwritten, the key line, the cursor hidden.
        "\x1b[2J\x1b[1;1H\x1b[7;46m Velsko \x1b[0m\x1b[0K\x1b[5;20H\x84\xA1\x84\x9F\x84\xA2"
        "\x1b[6;20H\x1b[33m\x95\x5C\x8E\xA6\x1b[0m\x1b[6;21Hx\x1b[6;24H\x8E\xA6\x1b[6;24Hy"
        "\x1b[24;1H\x1b[0m" + blank73 + "\x1b[24;74HLHA\x1b[>5h\x1b[10;5H",
        // The bottom line scrolls the screen up by one.
        "\x1b[2J\x1b[1;1Htop\x1b[24;1Hbottom\r\nnext",
        // Past column 80 the text wraps; colours accumulate and reset.
        "\x1b[2J\x1b[3;75H\x1b[1m0123\x1b[34m456789\x1b[0m\x1b[5;79H\x95\x5C\x1b[7;7H\x1b[>5l",
        // Erasing to the end and the start of a line, and to the end of the screen.
        "\x1b[2J\x1b[3;1Habcdefghijklmnop\x1b[3;10H\x1b[0K\x1b[4;1Habcdefghijklmnop\x1b[4;5H\x1b[1K"
        "\x1b[8;1Hgone\x1b[6;1Hkept\x1b[7;1H\x1b[J\x1b[6;3H",
        // A line typed with backspaces.
        "\x1b[2J\x1b[24;1HWildCard : ab\b \b\x95\x5C\b\b  \b\bc",
    };
    for (const std::string& c : cases) {
        sim::VScreen direct(24, 80);
        direct.feed(c);
        host::ScreenMirror m;
        for (char b : c) m.put(static_cast<uint8_t>(b));
        sim::VScreen again(24, 80);
        again.feed("\x1b[44mxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\nyyyy\x1b[>5h");
        again.feed(m.repaint());
        for (int r = 1; r <= 24; ++r) {
            EXPECT_EQ(again.row_text(r), direct.row_text(r)) << "row " << r << " of " << testing::PrintToString(c);
            for (int col = 1; col <= 80; ++col)
                EXPECT_EQ(again.at(r, col).attr, direct.at(r, col).attr)
                    << r << "," << col << " of " << testing::PrintToString(c);
        }
        EXPECT_EQ(again.cur_row(), direct.cur_row());
        EXPECT_EQ(again.cur_col(), direct.cur_col());
        EXPECT_EQ(again.cursor_visible(), direct.cursor_visible());
        EXPECT_EQ(m.cur_row(), direct.cur_row());
        EXPECT_EQ(m.cur_col(), direct.cur_col());
    }
}

TEST(ScreenMirror, KnowsTheRowsTheProgramUsesAndKeepsContentOverAResize) {
    host::ScreenMirror m;
    EXPECT_EQ(m.need_rows(), 24);
    for (char b : std::string("\x1b[2J\x1b[3;5Hkeep\x1b[25;1Hkeys")) m.put(static_cast<uint8_t>(b));
    EXPECT_EQ(m.need_rows(), 25);  // a bottom line on row 25
    EXPECT_EQ(m.rows(), 25);
    EXPECT_EQ(m.code_at(25, 1), 'k');
    m.resize(10, 60);  // never below the program's own 24 x 80
    EXPECT_EQ(m.rows(), 24);
    EXPECT_EQ(m.cols(), 80);
    EXPECT_EQ(m.code_at(3, 5), 'k');
    m.resize(40, 120);
    EXPECT_EQ(m.code_at(3, 8), 'p');
    EXPECT_EQ(m.code_at(40, 120), ' ');
}
