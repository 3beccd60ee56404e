// Framed windows: the frame of a pop-up panel, 40 columns wide, with a gap
// in its top border for the caller's title, drawn in one of the six
// line-drawing sets of the supported machines. Only the frame is drawn;
// the caller blanks the area with clrbox first and writes the title and the
// contents itself.
#include <iterator>

#include "console.h"

namespace {

// The nine pieces of a set, in this order. Every piece is two bytes: two
// single-byte characters or one Shift_JIS double-byte character, two
// columns on the screen.
enum Piece { TOPLEFT, TOPRULE_L, TOPRULE_R, TOPRIGHT, LEFT, RIGHT, BOTTOMLEFT, BOTTOMRULE, BOTTOMRIGHT, PIECES };

constexpr int LINESETS = 6;
constexpr uint8_t K9 = 1;  // the set drawn for any unknown lineset value

const uint8_t linesets[][PIECES][2] = {
    // 0 KJ: new JIS lines
    {{0x84, 0xA1}, {0x84, 0x9F}, {0x84, 0x9F}, {0x84, 0xA2}, {0x84, 0xA0}, {0x84, 0xA0},
     {0x84, 0xA4}, {0x84, 0x9F}, {0x84, 0xA3}},
    // 1 K9: the PC-9801's own line codes
    {{0x86, 0xAE}, {0x86, 0xA2}, {0x86, 0xA2}, {0x86, 0xB2}, {0x86, 0xA4}, {0x86, 0xA4},
     {0x86, 0xB6}, {0x86, 0xA2}, {0x86, 0xBA}},
    // 2 KD: generic, ASCII brackets and hyphens with full-width bars
    {{'[', ']'}, {'-', '-'}, {'-', '-'}, {'[', ']'}, {0x81, 0x62}, {0x81, 0x62},
     {'[', ']'}, {'-', '-'}, {'[', ']'}},
    // 3 KV: DOS/V half-width codes; the sides keep their line in the outer column
    {{0x01, 0x06}, {0x06, 0x06}, {0x06, 0x06}, {0x06, 0x02}, {0x05, 0x20}, {0x20, 0x05},
     {0x03, 0x06}, {0x06, 0x06}, {0x06, 0x04}},
    // 4 KA: AX half-width codes
    {{0x15, 0x13}, {0x13, 0x13}, {0x13, 0x13}, {0x13, 0x16}, {0x14, 0x20}, {0x20, 0x14},
     {0x18, 0x13}, {0x13, 0x13}, {0x13, 0x17}},
    // 5 KI: IBM full-width lines
    {{0x84, 0xAC}, {0x84, 0xAA}, {0x84, 0xAA}, {0x84, 0xAD}, {0x84, 0xAB}, {0x84, 0xAB},
     {0x84, 0xAF}, {0x84, 0xAA}, {0x84, 0xAE}},
};
static_assert(std::size(linesets) == LINESETS, "six line sets of nine pieces");

void piece(const Settings& s, Piece p) {
    const uint8_t* b = linesets[s.lineset < LINESETS ? s.lineset : K9][p];
    putbyte(b[0]);
    putbyte(b[1]);
}

}  // namespace

void window(int16_t row, int16_t col, uint8_t lines, int titlewidth, const Settings& s) {
    // The gap is centred: n rule pieces on each side of it. A title wider
    // than 32 columns cannot have a gap of its own inside the 40 columns,
    // so it gets the widest gap there is (no rule pieces) instead of a
    // border drawn outside the frame.
    if (titlewidth > 32) titlewidth = 32;
    if (titlewidth < 0) titlewidth = 0;
    int n = (36 - titlewidth) / 4 - 1;

    locate(row, col);
    piece(s, TOPLEFT);
    for (int i = 0; i < n; ++i) piece(s, TOPRULE_L);
    locate(row, static_cast<int16_t>(col + (19 - n) * 2));
    for (int i = 0; i < n; ++i) piece(s, TOPRULE_R);
    piece(s, TOPRIGHT);

    for (int k = 1; k <= lines; ++k) {
        locate(static_cast<int16_t>(row + k), col);
        piece(s, LEFT);
        locate(static_cast<int16_t>(row + k), static_cast<int16_t>(col + 38));
        piece(s, RIGHT);
    }

    locate(static_cast<int16_t>(row + lines + 1), col);
    piece(s, BOTTOMLEFT);
    for (int i = 0; i < 18; ++i) piece(s, BOTTOMRULE);
    piece(s, BOTTOMRIGHT);
}
