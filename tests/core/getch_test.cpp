// Getch: the key bytes of every machine and the codes the callers get.
#include "../../src/core/console/console.h"
#include "../sim/fixture.h"

using sim::SimTest;

class GetchTest : public SimTest {};

TEST_F(GetchTest, TranslatesKeyBytes) {
    struct Case {
        std::string raw;
        uint16_t code;
        std::size_t left;  // keys still queued when the flush keeps them
    } cases[] = {
        {std::string("\x00\x48", 2), 0x0B, 0},
        {std::string("\x00\x50", 2), 0x0A, 0},
        {std::string("\x00\x4B", 2), 0x08, 0},
        {std::string("\x00\x4D", 2), 0x0C, 0},
        {std::string("\x00\x49", 2), 0x02, 0},
        {std::string("\x00\x51", 2), 0x06, 0},
        {std::string("\x00\x3B", 2), 0x3B, 0},  // F1: its scan code as typed
        {std::string("\x00", 1), 0x00, 0},      // nothing follows
        {"\x1b", 0x1B, 0},
        {"\x1b^", 0x0B, 0},
        {"\x1b_", 0x0A, 0},
        {"\x1b<", 0x08, 0},
        {"\x1b>", 0x0C, 0},
        {"\x1b{", 0x02, 0},
        {"\x1b}", 0x06, 0},
        {"\x1bx", 'x', 0},  // the escape is lost
        {"\x1e", 0x0B, 0},
        {"\x1f", 0x0A, 0},
        {"\x1d", 0x08, 0},
        {"\x1c", 0x0C, 0},
        {"\x0b", 0x0B, 0},
        {"\x05", 0x05, 0},
        {"\x18", 0x18, 0},
        {"\x13", 0x13, 0},
        {"\x04", 0x04, 0},
        {"\r", 0x0D, 0},
        {"\t", 0x09, 0},
        {" ", 0x20, 0},
        {"q", 'q', 0},  // upper-casing is the caller's
        {"ab", 'a', 1},
        {std::string("\x00\x48q", 3), 0x0B, 1},
    };
    for (const Case& c : cases) {
        reset_core();
        dos.flush_drops = false;
        while (dos.keys_left()) Getch();
        dos.keys(c.raw);
        int flushes = dos.flush_inputs;
        EXPECT_EQ(Getch(), c.code) << testing::PrintToString(c.raw);
        EXPECT_EQ(dos.keys_left(), c.left) << testing::PrintToString(c.raw);
        EXPECT_EQ(dos.flush_inputs, flushes + 1);
    }
}

// Home and End read as their scan codes on DOS, where they mean nothing,
// and as the Home and End codes where the platform gives them a meaning.
TEST_F(GetchTest, HomeAndEndWhereThePlatformHasThem) {
    for (bool beyond : {false, true}) {
        dos.reach_value.morecommands = beyond;
        dos.keys(std::string("\x00\x47", 2));
        EXPECT_EQ(Getch(), beyond ? KEY_HOME : 0x47) << beyond;
        dos.keys(std::string("\x00\x4F", 2));
        EXPECT_EQ(Getch(), beyond ? KEY_END : 0x4F) << beyond;
    }
}

// F5 to F8 and shift-F8 read as their scan codes ("?", "@", "A", "B", "[")
// on DOS, and as the file-work keys where the platform does file work.
TEST_F(GetchTest, FunctionKeysWhereThePlatformDoesFileWork) {
    for (bool work : {false, true}) {
        dos.reach_value.filework = work;
        for (uint8_t scan : {0x3F, 0x40, 0x41, 0x42, 0x5B}) {
            dos.keys(std::string("\x00", 1) + static_cast<char>(scan));
            EXPECT_EQ(Getch(), work ? 0x100 + scan : scan) << work << " " << int(scan);
        }
    }
}

TEST_F(GetchTest, TypedAheadKeysAreLost) {
    dos.flush_drops = true;
    dos.keys(std::string("\x00\x50" "abc", 5));
    EXPECT_EQ(Getch(), KEY_DOWN);
    EXPECT_EQ(dos.keys_left(), 0u);
    dos.keys("x");
    EXPECT_EQ(Getch(), 'x');
}

// Where the platform keeps type-ahead, every key comes, in order, and
// nothing is flushed.
TEST_F(GetchTest, TypedAheadKeysAreKeptWhereThePlatformKeepsThem) {
    dos.flush_drops = true;
    dos.reach_value.typeahead = true;
    dos.keys(std::string("\x00\x50\x00\x50" "f", 5));
    int flushes = dos.flush_inputs;
    EXPECT_EQ(Getch(), KEY_DOWN);
    EXPECT_EQ(Getch(), KEY_DOWN);
    EXPECT_EQ(Getch(), 'f');
    EXPECT_EQ(dos.flush_inputs, flushes);
}

TEST_F(GetchTest, BreakWhileWaiting) {
    // No key comes: the break handler ends the program with code 4.
    try {
        Getch();
        FAIL() << "Getch returned";
    } catch (const sim::SimExit& e) {
        EXPECT_EQ(e.code, 4);
    }
}
