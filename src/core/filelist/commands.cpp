// What both command loops share: the marks, the answer keys, the
// bottom-line messages both give, and the table of the keys they share.
#include "../msg.h"
#include "commands.h"

#include <cstring>
#include <string>

#include "../../dos/dos.h"
#include "../console/console.h"
#include "../../text/sjis.h"

uint8_t allmarked;

static bool isdir(const FileEntry* e) { return e->attr & dos::ATTR_DIR; }

void togglemark(FileEntry* e, ListView& v) {
    // A directory's tree is not added up: the totals say "dir" instead.
    const uint64_t size = isdir(e) ? 0 : e->size;
    if (e->attr & MARKBIT) {
        e->attr &= static_cast<uint8_t>(~MARKBIT);
        --v.markednum;
        v.markedsize -= size;
        if (isdir(e)) --v.markeddirs;
    } else {
        e->attr |= MARKBIT;
        ++v.markednum;
        v.markedsize += size;
        if (isdir(e)) ++v.markeddirs;
    }
}

int anymarked(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (filetable[i].attr & MARKBIT) return 1;
    return 0;
}

void markall(ListView& v, uint8_t& all) {
    uint32_t count = 0;
    // The total of the files marked, added up here: the table's own total
    // stops at the largest 32-bit figure, and unmarking must give back
    // exactly what marking added.
    uint64_t total = 0;
    uint32_t dirs = 0;
    for (uint32_t i = 0; i < v.filesnum; ++i) {
        FileEntry& e = filetable[i];
        if (isdir(&e)) {
            // Marked directories (where the platform marks them) stay
            // marked with the files, and are cleared with them.
            if (!(e.attr & MARKBIT) || !dos::services->reach().filework) continue;
            if (all) {
                e.attr &= static_cast<uint8_t>(~MARKBIT);
            } else {
                ++count;
                ++dirs;
            }
            continue;
        }
        if (all) {
            e.attr &= static_cast<uint8_t>(~MARKBIT);
        } else {
            e.attr |= MARKBIT;
            ++count;
            total += e.size;
        }
    }
    v.markednum = count;
    v.markedsize = total;
    v.markeddirs = dirs;
    all = !all;
}

void resetview(ListView& v, uint8_t& all) {
    v.row = v.column = v.page = 1;
    v.markednum = 0;
    v.markedsize = 0;
    v.markeddirs = 0;
    all = 0;
}

bool saywhy(uint8_t& dirty, const char* text, const char* name) {
    if (!dos::services->reach().saywhy) return false;
    clrbtmline("\x1b[0m");
    putstr(text);
    if (name) {
        // Up to column 72: a blank before the archiver name.
        const std::size_t room = 72 - std::strlen(text), n = std::strlen(name);
        if (n <= room) {
            putname(name);
        } else {
            putstr("...");
            putname(name + sj_tailstart(name, n, room - 3));
        }
    }
    dirty = 1;
    return true;
}

void showresp(const char* name) {
    gobtmline();
    const char* head = TR("レスポンスファイル ");
    const char* done = TR(" を出力しました");
    const int headw = static_cast<int>(std::strlen(head)), donew = static_cast<int>(std::strlen(done));
    putstr(head);
    // A name too long for the line is shown as the title shows a long
    // directory: the drive, "..." and its end, so that the message never
    // runs past the bottom line and scrolls the screen.
    const int ROOM = 72 - headw - donew;  // a blank before the archiver name
    const char* last = nameinpath(name);  // never a trail byte taken for "\\"
    std::string dir(name, last), tail(last);
    std::string shown, shtail;
    titlepath(dir, tail, ROOM, shown, shtail);
    int n = putname(shown.c_str());
    n += putname(shtail.c_str());
    putstr(done);
    for (int i = 73 - (headw + n + donew); i > 0; --i) putbyte(' ');
}

bool yeskey(uint16_t k) { return k == 'Y' || k == 'y' || k == '\r' || k == ' '; }

void unreadablemsg(const char* kind) {
    clrbtmline("\x1b[0m");
    putstr("this is an archive of a kind Velsko cannot read (");
    putstr(kind);
    putstr(")");
    putbyte(0x07);
}

