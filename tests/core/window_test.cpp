// Framed windows: the bytes of every line set, the title gap, and the
// frames as a UTF-8 terminal shows them through the Linux terminal driver.
#include "../../src/core/console/console.h"
#include "../../src/host/termout.h"
#include "../sim/fixture.h"

using sim::SimTest;

namespace {

struct LineSet {
    uint8_t lineset;
    const char* name;
    // top-left, top rule, top-right, left, right, bottom-left, bottom rule, bottom-right
    std::string tl, rule, tr, left, right, bl, bottom, br;
};

const LineSet sets[] = {
    {0, "KJ", "\x84\xA1", "\x84\x9F", "\x84\xA2", "\x84\xA0", "\x84\xA0", "\x84\xA4", "\x84\x9F", "\x84\xA3"},
    {1, "K9", "\x86\xAE", "\x86\xA2", "\x86\xB2", "\x86\xA4", "\x86\xA4", "\x86\xB6", "\x86\xA2", "\x86\xBA"},
    {2, "KD", "[]", "--", "[]", "\x81\x62", "\x81\x62", "[]", "--", "[]"},
    {3, "KV", "\x01\x06", "\x06\x06", "\x06\x02", "\x05\x20", "\x20\x05", "\x03\x06", "\x06\x06", "\x06\x04"},
    {4, "KA", "\x15\x13", "\x13\x13", "\x13\x16", "\x14\x20", "\x20\x14", "\x18\x13", "\x13\x13", "\x13\x17"},
    {5, "KI", "\x84\xAC", "\x84\xAA", "\x84\xAD", "\x84\xAB", "\x84\xAB", "\x84\xAF", "\x84\xAA", "\x84\xAE"},
};

std::string loc(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

std::string rep(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// The bytes of a frame with n rule pieces on each side of the gap and the
// right half of the top border starting at rightcol.
std::string frame(const LineSet& ls, int row, int col, int lines, int n, int rightcol) {
    std::string s = loc(row, col) + ls.tl + rep(ls.rule, n) + loc(row, rightcol) + rep(ls.rule, n) + ls.tr;
    for (int k = 1; k <= lines; ++k) s += loc(row + k, col) + ls.left + loc(row + k, col + 38) + ls.right;
    return s + loc(row + lines + 1, col) + ls.bl + rep(ls.bottom, 18) + ls.br;
}

Settings with_lineset(uint8_t v) {
    Settings s{};
    s.lineset = v;
    return s;
}

// Title widths, the rule pieces beside the gap, where the right half of
// the border starts for a frame at column 20, and the gap's width.
struct Gap {
    int titlewidth, n, rightcol, gapwidth;
};
const Gap gaps[] = {
    {12, 5, 48, 16}, {16, 4, 50, 20}, {22, 2, 54, 28}, {28, 1, 56, 32},
    {0, 8, 42, 4},   {32, 0, 58, 36},
    {33, 0, 58, 36}, {40, 0, 58, 36},  // wider titles get the widest gap, inside the frame
};

}  // namespace

class Window : public SimTest {};

TEST_F(Window, EveryLineSetByteForByte) {
    for (const LineSet& ls : sets) {
        for (const Gap& g : gaps) {
            dos.take_out();
            window(3, 20, 4, g.titlewidth, with_lineset(ls.lineset));
            EXPECT_EQ(dos.take_out(), frame(ls, 3, 20, 4, g.n, g.rightcol)) << ls.name << " width " << g.titlewidth;
        }
    }
}

TEST_F(Window, GenericSetWithNoInnerLinesAndTheWidestGap) {
    window(5, 20, 0, 32, with_lineset(2));
    EXPECT_EQ(dos.take_out(), "\x1b[5;20H[]\x1b[5;58H[]\x1b[6;20H[]" + std::string(36, '-') + "[]");
    EXPECT_EQ(dos.screen.text(5, 20, 40), "[]" + std::string(36, ' ') + "[]");
    EXPECT_EQ(dos.screen.text(6, 20, 40), "[]" + std::string(36, '-') + "[]");
    // The cursor stays after the bottom-right corner.
    EXPECT_EQ(dos.screen.cur_row(), 6);
    EXPECT_EQ(dos.screen.cur_col(), 60);
}

TEST_F(Window, UnknownLineSetsDrawThePc9801Pieces) {
    for (uint8_t v : {6, 7, 255}) {
        window(3, 20, 2, 16, with_lineset(1));
        std::string k9 = dos.take_out();
        window(3, 20, 2, 16, with_lineset(v));
        EXPECT_EQ(dos.take_out(), k9) << int(v);
    }
}

TEST_F(Window, GapAndInsideAreLeftAloneAndNothingIsDrawnOutside) {
    for (const LineSet& ls : sets) {
        for (const Gap& g : gaps) {
            dos.screen.clear();
            for (int r = 1; r <= 12; ++r) {
                locate(static_cast<int16_t>(r), 1);
                putstr(std::string(80, 'x').c_str());
            }
            window(3, 20, 6, g.titlewidth, with_lineset(ls.lineset));
            std::string where = std::string(ls.name) + " width " + std::to_string(g.titlewidth);
            int gapstart = 20 + 2 + 2 * g.n;
            EXPECT_EQ(dos.screen.text(3, gapstart, g.gapwidth), std::string(g.gapwidth, 'x')) << where;
            EXPECT_NE(dos.screen.text(3, gapstart - 1, 1), "x") << where;
            EXPECT_NE(dos.screen.text(3, gapstart + g.gapwidth, 1), "x") << where;
            for (int r = 4; r <= 9; ++r) EXPECT_EQ(dos.screen.text(r, 22, 36), std::string(36, 'x')) << where;
            for (int r : {2, 11}) EXPECT_EQ(dos.screen.row_text(r), std::string(80, 'x')) << where;
            for (int r = 3; r <= 10; ++r) {
                EXPECT_EQ(dos.screen.text(r, 1, 19), std::string(19, 'x')) << where << " row " << r;
                EXPECT_EQ(dos.screen.text(r, 60, 21), std::string(21, 'x')) << where << " row " << r;
            }
        }
    }
}

// The frames as a UTF-8 terminal shows them: each piece keeps its two
// columns, so every row is 40 columns, the lines join, and the sides sit
// under the corners.
TEST(WindowOnTerminal, EverySetIsAnUnbrokenFrame) {
    struct Shown {
        uint8_t lineset;
        std::string top, side, bottom;
    } shown[] = {
        {0, "┌─────" + std::string(28, ' ') + "────┐ ", "│ " + std::string(36, '.') + "│ ", "└" + rep("─", 37) + "┘ "},
        {1, "┌─────" + std::string(28, ' ') + "────┐ ", "│ " + std::string(36, '.') + "│ ", "└" + rep("─", 37) + "┘ "},
        {2, "[]----" + std::string(28, ' ') + "----[]", "｜" + std::string(36, '.') + "｜", "[]" + std::string(36, '-') + "[]"},
        {3, "┌─────" + std::string(28, ' ') + "─────┐", "│ " + std::string(36, '.') + " │", "└" + rep("─", 38) + "┘"},
        {4, "┌─────" + std::string(28, ' ') + "─────┐", "│ " + std::string(36, '.') + " │", "└" + rep("─", 38) + "┘"},
        {5, "┏━━━━━" + std::string(28, ' ') + "━━━━┓ ", "┃ " + std::string(36, '.') + "┃ ", "┗" + rep("━", 37) + "┛ "},
    };
    for (const Shown& s : shown) {
        sim::SimDos dos;
        dos::services = &dos;
        reset_core();
        for (int r = 1; r <= 5; ++r) {
            locate(static_cast<int16_t>(r), 1);
            putstr(std::string(80, '.').c_str());
        }
        clrbox(2, 11, 2);
        // The inside dotted again, so that the test sees where the frame ends.
        for (int r = 3; r <= 4; ++r) {
            locate(static_cast<int16_t>(r), 13);
            putstr(std::string(36, '.').c_str());
        }
        window(2, 11, 2, 22, with_lineset(s.lineset));

        host::TermOut t;
        std::string utf8;
        for (char c : dos.take_out()) t.put(static_cast<uint8_t>(c), utf8);
        t.finish(utf8);
        sim::VScreen term(6, 80, sim::VScreen::UTF8);
        term.feed(utf8);

        std::string edge(10, '.'), rest(30, '.');
        EXPECT_EQ(term.row_text(1), std::string(80, '.')) << int(s.lineset);
        EXPECT_EQ(term.row_text(2), edge + s.top + rest) << int(s.lineset);
        EXPECT_EQ(term.row_text(3), edge + s.side + rest) << int(s.lineset);
        EXPECT_EQ(term.row_text(4), edge + s.side + rest) << int(s.lineset);
        EXPECT_EQ(term.row_text(5), edge + s.bottom + rest) << int(s.lineset);
        dos::services = nullptr;
    }
}
