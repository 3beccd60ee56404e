// The terminal's key sequences and typed text turned into DOS key bytes.
#include <gtest/gtest.h>

#include "../../src/host/keydecode.h"
#include "../../src/host/sjconv.h"

namespace {

std::string S(const char* s, std::size_t n) { return std::string(s, n); }

struct Decoded {
    std::string keys;
    host::KeyDecoder::Result res;
    host::KeyDecoder::Event ev;
    std::string left;
};

Decoded decode(const std::string& in, bool final) {
    host::KeyDecoder d;
    std::string raw = in;
    std::deque<uint8_t> keys;
    host::KeyDecoder::Event ev = host::KeyDecoder::BREAK;
    Decoded r;
    r.res = d.decode(raw, keys, final, ev);
    r.keys.assign(keys.begin(), keys.end());
    r.ev = ev;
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
        {"\x1b[1;2D", S("\0\x4b", 2)},
        // The page keys.
        {"\x1b[5~", S("\0\x49", 2)},
        {"\x1b[6~", S("\0\x51", 2)},
        {"\x1b[5;5~", S("\0\x49", 2)},
        // Home and End, in their xterm, SS3 and VT forms.
        {"\x1b[H", S("\0\x47", 2)},
        {"\x1bOH", S("\0\x47", 2)},
        {"\x1b[1~", S("\0\x47", 2)},
        {"\x1b[7~", S("\0\x47", 2)},
        {"\x1b[F", S("\0\x4f", 2)},
        {"\x1bOF", S("\0\x4f", 2)},
        {"\x1b[4~", S("\0\x4f", 2)},
        {"\x1b[8~", S("\0\x4f", 2)},
        // F5 to F8 and shift-F8 (xterm's, and the Linux console's and
        // rxvt's F18) as their DOS scan codes, which the program reads as
        // file-work keys where the platform has them.
        {"\x1b[15~", S("\0\x3f", 2)},
        {"\x1b[17~", S("\0\x40", 2)},
        {"\x1b[18~", S("\0\x41", 2)},
        {"\x1b[19~", S("\0\x42", 2)},
        {"\x1b[19;2~", S("\0\x5b", 2)},
        {"\x1b[32~", S("\0\x5b", 2)},
        {"\x1b[[E", S("\0\x3f", 2)},
        // Every other special key is dropped: as its DOS scan code it would
        // read as a letter (Delete 0x53 "S", Insert 0x52 "R", F9 0x43 "C").
        {"\x1b[2~", ""},      // Insert
        {"\x1b[3~", ""},      // Delete
        {"\x1b[3;5~", ""},
        {"\x1bOP", ""},       // F1 to F4, SS3 and CSI forms
        {"\x1bOQ", ""},
        {"\x1bOR", ""},
        {"\x1bOS", ""},
        {"\x1b[1;2P", ""},
        {"\x1b[11~", ""},     // F1 to F12, VT forms
        {"\x1b[12~", ""},
        {"\x1b[13~", ""},
        {"\x1b[14~", ""},
        {"\x1b[20~", ""},
        {"\x1b[21~", ""},
        {"\x1b[23~", ""},
        {"\x1b[24~", ""},
        {"\x1b[15;2~", ""},
        {"\x1b[[A", ""},      // the Linux console's F1

        {"\x1bOM", ""},       // keypad Enter and digits in application mode
        {"\x1bOp", ""},
        {"\x1b[3~q", "q"},    // the key after a dropped one is kept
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
        // Characters that CP932 lacks: the host's private codes, never "?"
        // (a wildcard), as in host names.
        {"\xc3\xa9", "\xf0\x84\xf0\x69"},                      // é
        {"\xf0\x9f\x98\x80", "\xf0\xb1\xf0\x5f\xf0\x58\xf0\x40"},  // 😀
        {"\xff" "a", "a"},          // not UTF-8: dropped
        {"\x80" "a", "a"},
    };
    for (const Case& c : cases) {
        for (bool final : {false, true}) {
            Decoded d = decode(c.in, final);
            EXPECT_EQ(d.keys, c.keys) << testing::PrintToString(c.in) << " final " << final;
            EXPECT_EQ(d.res, host::KeyDecoder::DONE) << testing::PrintToString(c.in);
            EXPECT_EQ(d.ev, host::KeyDecoder::NONE);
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
    host::KeyDecoder::Event ev;
    EXPECT_EQ(d.decode(raw, keys, false, ev), host::KeyDecoder::NEED_MORE);
    raw += "6~";
    EXPECT_EQ(d.decode(raw, keys, false, ev), host::KeyDecoder::DONE);
    EXPECT_EQ(std::string(keys.begin(), keys.end()), S("\0\x51", 2));
}

TEST(KeyDecoder, CtrlCAndCtrlZStopTheDecodingThere) {
    Decoded d = decode("ab\x03" "cd", false);
    EXPECT_EQ(d.ev, host::KeyDecoder::BREAK);
    EXPECT_EQ(d.keys, "ab");
    EXPECT_EQ(d.left, "cd");
    d = decode("x\x1a" "\x1b[A", false);
    EXPECT_EQ(d.ev, host::KeyDecoder::SUSPEND);
    EXPECT_EQ(d.keys, "x");
    EXPECT_EQ(d.left, "\x1b[A");
}

TEST(KeyDecoder, PrivateCodesOfTypedTextComeBackAsTheCharacter) {
    for (std::string s : {"\xc3\xa9", "\xf0\x9f\x98\x80", "na\xc3\xafve"}) {
        Decoded d = decode(s, false);
        EXPECT_EQ(d.keys.find('?'), std::string::npos);
        EXPECT_EQ(host::sjis_to_utf8(d.keys), s);
    }
}

// A key number too large for any key is dropped, however many digits it
// has: it never wraps round to PgUp or PgDn.
TEST(KeyDecoder, HugeKeyNumbersAreNoKey) {
    for (const char* in : {"\x1b[4294967302~", "\x1b[4294967301~", "\x1b[99999999999999999999999999999996~"}) {
        Decoded d = decode(in, true);
        EXPECT_EQ(d.keys, "") << in + 1;
        EXPECT_EQ(d.left, "") << in + 1;
    }
    EXPECT_EQ(decode("\x1b[6~", true).keys, S("\0\x51", 2));
}

// A NUL typed (Ctrl-Space) is dropped: passed on, it would make the next
// key read as a scan code (NUL then "Q" as PgDn).
TEST(KeyDecoder, ATypedNulIsNoKey) {
    EXPECT_EQ(decode(S("\0Q", 2), true).keys, "Q");
    EXPECT_EQ(decode(S("a\0\0H", 4), true).keys, "aH");
}

// A UTF-8 lead byte that no continuation byte follows is dropped alone,
// and what follows it is typed as it is.
TEST(KeyDecoder, ALeadByteWithoutItsContinuationIsDroppedAlone) {
    EXPECT_EQ(decode(S("\xEC" "ab", 3), true).keys, "ab");
    EXPECT_EQ(decode(S("\xEC\x00\x06", 3), true).keys, "\x06");
    EXPECT_EQ(decode(S("\xE6\x97" "Q", 3), true).keys, "Q");
}

namespace {

// The terminal's mouse reports (SGR form): a press of the first button is
// a click, a second one at the same cell at once a double click, a third
// a click again; the wheel turns; releases, other buttons and motion are
// dropped. Each event is the keys 0x00 0xFE, with its event in order.
TEST(KeyDecoder, MouseReports) {
    host::KeyDecoder d;
    std::string raw =
        "\x1b[<0;12;5M\x1b[<0;12;5m"      // click at column 12, row 5, and its release
        "\x1b[<0;12;5M\x1b[<0;12;5M"      // a double click, then a click again
        "\x1b[<65;3;4M\x1b[<64;3;4M"      // the wheel down, up
        "\x1b[<2;1;1M\x1b[<32;9;9M"       // the third button, motion
        "\x1b[<4;7;8M" "x";               // shift and a click; a key after it
    std::deque<uint8_t> keys;
    host::KeyDecoder::Event ev;
    EXPECT_EQ(d.decode(raw, keys, false, ev), host::KeyDecoder::DONE);
    std::string k(keys.begin(), keys.end());
    EXPECT_EQ(k, std::string("\0\xFE\0\xFE\0\xFE\0\xFE\0\xFE\0\xFE" "x", 13));
    using K = dos::MouseEvent;
    struct Want {
        K::Kind kind;
        int row, col;
    } want[] = {{K::CLICK, 5, 12}, {K::DOUBLE, 5, 12}, {K::CLICK, 5, 12},
                {K::WHEELDOWN, 4, 3}, {K::WHEELUP, 4, 3}, {K::CLICK, 8, 7}};
    ASSERT_EQ(d.mice.size(), std::size(want));
    for (const Want& w : want) {
        EXPECT_EQ(d.mice.front().kind, w.kind);
        EXPECT_EQ(d.mice.front().row, w.row);
        EXPECT_EQ(d.mice.front().col, w.col);
        d.mice.pop_front();
    }
}

}  // namespace
