// Screen output: every byte goes to the DOS fast console output service, in
// order. The escape sequences are those the console drivers of the
// supported machines understand.
#include <cstdio>
#include <cstring>

#include "../../dos/dos.h"
#include "console.h"

int16_t screenlines = 24;
int16_t screencols = 80;
bool btmline_given = false;
int16_t btmline_lines = 24;
bool btmline_cut = false;

void fitscreen() {
    int rows = 0, cols = 0;
    if (!dos::services->screen_size(rows, cols)) return;
    const int16_t fit = static_cast<int16_t>(rows < 24 ? 24 : rows > 32767 ? 32767 : rows);
    if (!btmline_given) {
        screenlines = fit;
    } else {
        // A bottom line below the terminal's last row is taken to that row,
        // and said once for each new size.
        int16_t now = btmline_lines > fit ? fit : btmline_lines;
        if (now != btmline_lines && now != screenlines) btmline_cut = true;
        screenlines = now;
    }
    screencols = static_cast<int16_t>(cols < 80 ? 80 : cols > 32767 ? 32767 : cols);
}

void putbyte(uint8_t c) { dos::services->con_out(c); }

void putstr(const char* s) {
    if (!s) return;
    while (*s) putbyte(static_cast<uint8_t>(*s++));
}

void locate(int16_t row, int16_t col) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, col);
    putstr(buf);
}

void setcolor(const char* color) {
    putstr("\x1b[");
    putstr(color);
    putbyte('m');
}

void gobtmline() { locate(screenlines, 1); }

void putnum(int16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%d", v);
    putstr(buf);
}

void putlnum(int32_t v, int width) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(v));
    for (int i = width - n; i > 0; --i) putbyte(' ');
    putstr(buf);
}

void put2dig(uint16_t v) {
    if (v < 10) putbyte('0');
    char buf[8];
    std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(v));
    putstr(buf);
}

void cursoron() { putstr(fmrflag ? "\x1b[0v" : "\x1b[>5l"); }
void cursoroff() { putstr(fmrflag ? "\x1b[1v" : "\x1b[>5h"); }
void xsenter() {
    if (xscriptflag) putstr("\x1b" "0");
}
void xsleave() {
    if (xscriptflag) putstr("\x1b" "1");
}

void clrbox(int16_t row, int16_t col, uint8_t lines) {
    for (int i = 0; i < lines + 2; ++i) {
        locate(static_cast<int16_t>(row + i), col);
        putstr("                                        ");
    }
}

int btmroom() { return screencols > 80 ? screencols - 7 : 73; }

void clrbtmline(const char* before) {
    gobtmline();
    putstr(before);
    for (int i = btmroom(); i > 0; --i) putbyte(' ');
    gobtmline();
}

void reset_console() {
    screenlines = 24;
    screencols = 80;
    btmline_given = false;
    btmline_lines = 24;
    btmline_cut = false;
}
