// The bytes of the screen operations.
#include "../../src/core/console/console.h"
#include "../sim/fixture.h"

using sim::SimTest;

class ScreenOutput : public SimTest {};

TEST_F(ScreenOutput, NumbersAndPositions) {
    struct Case {
        void (*op)();
        std::string bytes;
    } cases[] = {
        {[] { putstr(nullptr); }, ""},
        {[] { putstr(""); }, ""},
        {[] { locate(5, 20); }, "\x1b[5;20H"},
        {[] { locate(24, 1); }, "\x1b[24;1H"},
        {[] { putnum(-12); }, "-12"},
        {[] { putnum(0); }, "0"},
        {[] { putlnum(1234, 8); }, "    1234"},
        {[] { putlnum(123456789, 8); }, "123456789"},
        {[] { putlnum(-5, 3); }, " -5"},
        {[] { put2dig(0); }, "00"},
        {[] { put2dig(9); }, "09"},
        {[] { put2dig(10); }, "10"},
        {[] { setcolor("7;46"); }, "\x1b[7;46m"},
        {[] { gobtmline(); }, "\x1b[24;1H"},
        {[] { clrbox(9, 20, 0); }, "\x1b[9;20H" + std::string(40, ' ') + "\x1b[10;20H" + std::string(40, ' ')},
    };
    for (const Case& c : cases) {
        dos.take_out();
        c.op();
        EXPECT_EQ(dos.take_out(), c.bytes);
    }
    EXPECT_EQ(std::string("\x1b[5;20H").size(), 7u);
}

TEST_F(ScreenOutput, CursorAndXscriptFollowTheFlags) {
    struct Case {
        uint8_t fmr, xs;
        std::string on, off, enter, leave;
    } cases[] = {
        {0, 0, "\x1b[>5l", "\x1b[>5h", "", ""},
        {1, 0, "\x1b[0v", "\x1b[1v", "", ""},
        {0, 1, "\x1b[>5l", "\x1b[>5h", "\x1b" "0", "\x1b" "1"},
    };
    for (const Case& c : cases) {
        fmrflag = c.fmr;
        xscriptflag = c.xs;
        dos.take_out();
        cursoron();
        EXPECT_EQ(dos.take_out(), c.on);
        cursoroff();
        EXPECT_EQ(dos.take_out(), c.off);
        xsenter();
        EXPECT_EQ(dos.take_out(), c.enter);
        xsleave();
        EXPECT_EQ(dos.take_out(), c.leave);
    }
}

TEST_F(ScreenOutput, ClrboxBlanksTheWindowArea) {
    screenlines = 25;
    for (int r = 1; r <= 25; ++r) {
        locate(static_cast<int16_t>(r), 1);
        putstr(std::string(80, 'x').c_str());
    }
    clrbox(3, 20, 17);
    EXPECT_EQ(dos.screen.text(3, 20, 40), std::string(40, ' '));
    EXPECT_EQ(dos.screen.text(21, 20, 40), std::string(40, ' '));
    EXPECT_EQ(dos.screen.text(22, 20, 40), std::string(40, 'x'));
    EXPECT_EQ(dos.screen.text(3, 19, 1), "x");
    EXPECT_EQ(dos.screen.text(3, 60, 1), "x");
}
