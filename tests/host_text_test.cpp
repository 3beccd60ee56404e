// The Linux side's text handling: Shift_JIS and UTF-8 both ways, and the
// terminal driver's output.
#include <gtest/gtest.h>
#include <iconv.h>

#include "../src/core/cp932.h"
#include "../src/host/sjconv.h"
#include "../src/host/termout.h"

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
