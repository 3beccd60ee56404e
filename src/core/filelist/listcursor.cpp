// Moving the cursor: by key, by page and by mouse.
#include "../msg.h"
#include "listview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "../../dos/dos.h"
#include "../archive/archive.h"
#include "../console/console.h"
#include "../../text/cp932.h"
#include "../../text/sjis.h"
#include "keys.h"

uint16_t cursorkey(uint16_t key) {
    if (key == keytab[K_CTRLE] || key == KEY_UP) return KEY_UP;
    if (key == keytab[K_CTRLX] || key == KEY_DOWN) return KEY_DOWN;
    if (key == keytab[K_CTRLS] || key == KEY_LEFT) return KEY_LEFT;
    if (key == keytab[K_CTRLD] || key == KEY_RIGHT) return KEY_RIGHT;
    return 0;
}

bool turnpage(ListView& v, uint16_t key) {
    if (key == KEY_REPAGE) return true;
    if (listcommand(key) == CMD_NEXTPAGE || key == KEY_PGDN) {
        if (v.page < Allpage(v)) ++v.page;
        v.row = v.column = 1;
        return true;
    }
    if (listcommand(key) == CMD_PREVPAGE || key == KEY_PGUP) {
        if (v.page > 1) --v.page;
        return true;
    }
    if (key == KEY_HOME) {
        v.page = 1;
        v.row = v.column = 1;
        return true;
    }
    if (key == KEY_END) {
        // The last page, the cursor on its last entry.
        v.page = Allpage(v) ? Allpage(v) : 1;
        uint32_t n = filesonpage(v);
        if (!n) n = 1;
        v.row = static_cast<uint8_t>(v.vertical ? n : (n - 1) / 5 + 1);
        v.column = static_cast<uint8_t>(v.vertical ? 1 : (n - 1) % 5 + 1);
        return true;
    }
    return false;
}

// The cursor onto table index `to`: its old cell drawn plain; KEY_REPAGE
// when that is on another page.
static uint16_t cursorto(ListView& v, std::size_t to) {
    uint32_t page = v.page;
    locatecursor(v);
    drawentry(v, curentry(v), false);
    placecursor(v, to);
    return v.page != page ? KEY_REPAGE : 0;
}

uint16_t pointer(ListView& v, const dos::MouseEvent& m) {
    if (!v.filesnum) return 0;
    const std::size_t at = cursorindex(v), step = v.vertical ? 1 : 5;
    if (m.kind == dos::MouseEvent::WHEELUP) return at >= step ? cursorto(v, at - step) : 0;
    if (m.kind == dos::MouseEvent::WHEELDOWN) {
        if (at + step < v.filesnum) return cursorto(v, at + step);
        // A last row that is shorter: its last entry.
        return at / step < (v.filesnum - 1) / step ? cursorto(v, v.filesnum - 1) : 0;
    }
    const int row = m.row - 1;  // the list's rows begin on screen row 2
    if (row < 1 || row > linesperpage() || m.col < 1) return 0;
    const int cell = v.vertical ? 0 : std::min((m.col - 1) / cellwidth(), 4);
    const std::size_t n = static_cast<std::size_t>(v.vertical ? row - 1 : (row - 1) * 5 + cell);
    if (n >= filesonpage(v)) return 0;
    cursorto(v, static_cast<std::size_t>(v.page - 1) * filesperpage(v) + n);
    return m.kind == dos::MouseEvent::DOUBLE ? keytab[K_RET] : 0;
}

void movecursor(ListView& v, uint16_t code) {
    uint16_t n = static_cast<uint16_t>(filesonpage(v));
    locatecursor(v);
    drawentry(v, curentry(v), false);
    if (v.vertical) {
        switch (code) {
        case KEY_UP: v.row = static_cast<uint8_t>(v.row == 1 ? n : v.row - 1); break;
        case KEY_DOWN: v.row = static_cast<uint8_t>(v.row + 1 > n ? 1 : v.row + 1); break;
        case KEY_LEFT: v.row = 1; break;
        case KEY_RIGHT: v.row = static_cast<uint8_t>(n); break;
        default: break;
        }
        return;
    }
    uint8_t lastrow, lastcol;
    cellpos(n, &lastrow, &lastcol);
    switch (code) {
    case KEY_UP:
        if (v.row == 1) v.row = v.column <= lastcol ? lastrow : static_cast<uint8_t>(lastrow - 1);
        else --v.row;
        break;
    case KEY_DOWN:
        if (cellindex(v.row + 1, v.column, 0) > n) v.row = 1;
        else ++v.row;
        break;
    case KEY_LEFT:
        if (v.row == 1 && v.column == 1) {
            v.row = lastrow;
            v.column = lastcol;
        } else if (v.column == 1) {
            v.column = 5;
            --v.row;
        } else {
            --v.column;
        }
        break;
    case KEY_RIGHT:
        if (v.row == lastrow && v.column == lastcol) {
            v.row = v.column = 1;
        } else if (v.column == 5) {
            v.column = 1;
            ++v.row;
        } else {
            ++v.column;
        }
        break;
    default: break;
    }
}
