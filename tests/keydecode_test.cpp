// The terminal's key sequences and typed text turned into DOS key bytes.
#include <gtest/gtest.h>

#include "../src/host/keydecode.h"

namespace {

std::string S(const char* s, std::size_t n) { return std::string(s, n); }

struct Decoded {
    std::string keys;
    host::KeyDecoder::Result res;
    bool brk;
    std::string left;
};

Decoded decode(const std::string& in, bool final) {
    host::KeyDecoder d;
    std::string raw = in;
    std::deque<uint8_t> keys;
    bool brk = true;
    Decoded r;
    r.res = d.decode(raw, keys, final, brk);
    r.keys.assign(keys.begin(), keys.end());
    r.brk = brk;
    r.left = raw;
    return r;
}

}  // namespace

TEST(KeyDecoder, CompleteInput) {
    struct Case {
        std::string in, keys;
    } cases[] = {
        // Cursor keys, CSI and SS3 forms, with and without modifiers.
        {"\x1b[A", S("\0\x48", 2)},
        {"\x1b[B", S("\0\x50", 2)},
        {"\x1b[C", S("\0\x4d", 2)},
        {"\x1b[D", S("\0\x4b", 2)},
        {"\x1bOA", S("\0\x48", 2)},
        {"\x1bOB", S("\0\x50", 2)},
        {"\x1bOC", S("\0\x4d", 2)},
        {"\x1bOD", S("\0\x4b", 2)},
        {"\x1b[1;5A", S("\0\x48", 2)},
        // Page, Home, End, Insert, Delete.
        {"\x1b[5~", S("\0\x49", 2)},
        {"\x1b[6~", S("\0\x51", 2)},
        {"\x1b[H", S("\0\x47", 2)},
        {"\x1bOH", S("\0\x47", 2)},
        {"\x1b[1~", S("\0\x47", 2)},
        {"\x1b[7~", S("\0\x47", 2)},
        {"\x1b[F", S("\0\x4f", 2)},
        {"\x1bOF", S("\0\x4f", 2)},
        {"\x1b[4~", S("\0\x4f", 2)},
        {"\x1b[8~", S("\0\x4f", 2)},
        {"\x1b[2~", S("\0\x52", 2)},
        {"\x1b[3~", S("\0\x53", 2)},
        // F1 to F10: SS3, VT CSI n ~ and the Linux console's ESC [ [ x.
        {"\x1bOP", S("\0\x3b", 2)},
        {"\x1bOQ", S("\0\x3c", 2)},
        {"\x1bOR", S("\0\x3d", 2)},
        {"\x1bOS", S("\0\x3e", 2)},
        {"\x1b[11~", S("\0\x3b", 2)},
        {"\x1b[12~", S("\0\x3c", 2)},
        {"\x1b[13~", S("\0\x3d", 2)},
        {"\x1b[14~", S("\0\x3e", 2)},
        {"\x1b[15~", S("\0\x3f", 2)},
        {"\x1b[17~", S("\0\x40", 2)},
        {"\x1b[18~", S("\0\x41", 2)},
        {"\x1b[19~", S("\0\x42", 2)},
        {"\x1b[20~", S("\0\x43", 2)},
        {"\x1b[21~", S("\0\x44", 2)},
        {"\x1b[15;2~", S("\0\x3f", 2)},
        {"\x1b[[A", S("\0\x3b", 2)},
        {"\x1b[[E", S("\0\x3f", 2)},
        // Unknown sequences are dropped whole, nothing of them typed.
        {"\x1b[99~", ""},
        {"\x1b[Z", ""},
        {"\x1b[[Z", ""},
        {"\x1b[200~x", "x"},
        // Several keys in one read.
        {"\x1b[B\x1b[Bq", S("\0\x50\0\x50q", 5)},
        // Escape followed by something else: the escape, then the key.
        {"\x1bx", "\x1bx"},
        {"\x1b\x1b[A", S("\x1b\0\x48", 3)},
        // Plain keys; the terminal's backspace (DEL) as DOS backspace.
        {"a", "a"},
        {"\r", "\r"},
        {"\t", "\t"},
        {"\x7f", "\x08"},
        // Typed text in UTF-8 reaches the program as Shift_JIS.
        {"表", "\x95\x5c"},
        {"ｶ", "\xb6"},
        {"a表b", "a\x95\x5c" "b"},
        {"\xc3\xa9", "?"},          // é: not in CP932
        {"\xf0\x9f\x98\x80", "?"},  // outside the BMP
        {"\xff" "a", "a"},          // not UTF-8: dropped
        {"\x80" "a", "a"},
    };
    for (const Case& c : cases) {
        for (bool final : {false, true}) {
            Decoded d = decode(c.in, final);
            EXPECT_EQ(d.keys, c.keys) << testing::PrintToString(c.in) << " final " << final;
            EXPECT_EQ(d.res, host::KeyDecoder::DONE) << testing::PrintToString(c.in);
            EXPECT_FALSE(d.brk);
            EXPECT_EQ(d.left, "");
        }
    }
}

TEST(KeyDecoder, UnfinishedInputWaitsThenStandsAsTyped) {
    struct Case {
        std::string in;
        std::string keys_now, left;  // without the end of the wait
        std::string keys_final;      // once nothing more came
    } cases[] = {
        {"\x1b", "", "\x1b", "\x1b"},  // the lone escape key
        {"\x1b[", "", "\x1b[", "\x1b["},
        {"\x1bO", "", "\x1bO", "\x1bO"},
        {"\x1b[1;5", "", "\x1b[1;5", "\x1b[1;5"},
        {"\x1b[[", "", "\x1b[[", "\x1b[["},
        {"q\x1b", "q", "\x1b", "q\x1b"},
        {"\xe8\xa1", "", "\xe8\xa1", ""},  // half a character: dropped at the end
        {"a\xe8", "a", "\xe8", "a"},
    };
    for (const Case& c : cases) {
        Decoded d = decode(c.in, false);
        EXPECT_EQ(d.res, host::KeyDecoder::NEED_MORE) << testing::PrintToString(c.in);
        EXPECT_EQ(d.keys, c.keys_now) << testing::PrintToString(c.in);
        EXPECT_EQ(d.left, c.left) << testing::PrintToString(c.in);
        Decoded f = decode(c.in, true);
        EXPECT_EQ(f.res, host::KeyDecoder::DONE) << testing::PrintToString(c.in);
        EXPECT_EQ(f.keys, c.keys_final) << testing::PrintToString(c.in);
        EXPECT_EQ(f.left, "");
    }
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
    host::KeyDecoder d;
    std::string raw = "\x1b[";
    std::deque<uint8_t> keys;
    bool brk;
    EXPECT_EQ(d.decode(raw, keys, false, brk), host::KeyDecoder::NEED_MORE);
    raw += "6~";
    EXPECT_EQ(d.decode(raw, keys, false, brk), host::KeyDecoder::DONE);
    EXPECT_EQ(std::string(keys.begin(), keys.end()), S("\0\x51", 2));
}

TEST(KeyDecoder, CtrlCIsTheBreakAndStopsThere) {
    Decoded d = decode("ab\x03" "cd", false);
    EXPECT_TRUE(d.brk);
    EXPECT_EQ(d.keys, "ab");
    EXPECT_EQ(d.left, "cd");
}
