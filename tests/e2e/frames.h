// What the panel tests look for on the terminal: blank cells, where a row
// ends, and whole frames.
#pragma once

#include <gtest/gtest.h>

#include "../sim/vscreen.h"

inline bool blank(const sim::VScreen& s, int row, int col) { return s.at(row, col).ch == ' '; }

// The last column of a row that shows something (the second column of a
// wide character counts), from column `from` on.
inline int lastcol(const sim::VScreen& s, int row, int from) {
    for (int c = s.cols(); c >= from; --c)
        if (!blank(s, row, c)) return c;
    return 0;
}

// A frame seen on the terminal: every row from its top to its bottom starts
// at `col` and ends on the same column, within the 40 columns; the top
// border runs unbroken from each corner to the title gap, and the bottom
// border from corner to corner.
inline ::testing::AssertionResult framed(const sim::VScreen& s, int top, int bottom, int col, int rulecols) {
    int end = lastcol(s, top, col);
    if (end < col + 38 || end > col + 39)
        return ::testing::AssertionFailure() << "the top row ends at column " << end << ":\n" << s.row_text(top);
    for (int r = top; r <= bottom; ++r) {
        if (blank(s, r, col)) return ::testing::AssertionFailure() << "row " << r << " has no left side:\n" << s.row_text(r);
        if (lastcol(s, r, col) != end)
            return ::testing::AssertionFailure() << "row " << r << " ends at column " << lastcol(s, r, col)
                                                 << ", the top row at " << end << ":\n" << s.row_text(r);
    }
    for (int c = col; c < col + rulecols; ++c)
        if (blank(s, top, c)) return ::testing::AssertionFailure() << "gap in the top border at column " << c;
    for (int c = end; c > end - rulecols + 1; --c)
        if (blank(s, top, c)) return ::testing::AssertionFailure() << "gap in the top border at column " << c;
    for (int c = col; c <= end; ++c)
        if (blank(s, bottom, c)) return ::testing::AssertionFailure() << "gap in the bottom border at column " << c;
    return ::testing::AssertionSuccess();
}
