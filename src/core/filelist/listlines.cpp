// The title line, the key line and the notes under the lists.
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

static const char RESET[] = "\x1b[0m";
static const char ERASEEOL[] = "\x1b[0K";
static const char VERSION[] = "1.40";

// The title line. Its parts are one row of 80 columns: the page counter,
// the entry count and the mark totals are shown whole, and the directory
// (with the pattern or archive name after it) is shortened to the room
// they leave, so that the title never runs into the list below it.

// The largest mark total shown; a larger one shows as this figure.
static constexpr uint64_t MAXTOTAL = 999999999999ULL;
static int titlewidth() { return screencols; }
static const char CUTMARK[] = "...";

// The mark total as the title shows it: on DOS stopped at MAXTOTAL, where
// sizes are 64-bit in at most as many columns, the largest in the compact
// form.
static std::string showntotal(uint64_t total) {
    if (bigsizes()) return sizetext(total, digits(MAXTOTAL));
    return std::to_string(total > MAXTOTAL ? MAXTOTAL : total);
}

static int pagecountwidth(const ListView& v) { return 7 + digits(v.page) + 1 + digits(Allpage(v)) + 2; }

static int filescountwidth(const ListView& v) { return 1 + digits(v.filesnum) + 14; }

// The widest mark totals this list can show: every entry marked. The room
// for the directory does not change while entries are marked.
static int markswidth(const ListView& v) {
    uint64_t all = 0;
    bool dirs = false;  // a directory that can be marked: room for "+dir"
    const bool markdirs = v.listkind == DIRLIST && dos::services->reach().filework;
    for (uint32_t i = 0; i < v.filesnum && i < filetable.size(); ++i) {
        const FileEntry& e = filetable[i];
        if (markdirs && (e.attr & dos::ATTR_DIR)) {
            const char* n = wholename(e);
            dirs = dirs || (std::strcmp(n, ".") && std::strcmp(n, ".."));
            continue;
        }
        all += e.size;
    }
    int size = static_cast<int>(showntotal(all).size());
    return (size < 8 ? 8 : size) + (dirs ? 4 : 0) + 1 + digits(v.filesnum) + 1;
}

int markroom(const ListView& v) { return markswidth(v); }

void titlepath(const std::string& dir, const std::string& tail, int room, std::string& shown, std::string& shtail) {
    shown = dir;
    shtail = tail;
    if (room < 0) room = 0;
    std::size_t r = static_cast<std::size_t>(room);
    if (dir.size() + tail.size() <= r) return;
    // The drive and the last characters of the directory, behind the mark.
    const std::size_t head = dir.size() < 3 ? dir.size() : 3, mark = sizeof CUTMARK - 1;
    if (dir.size() > head + mark && head + mark + tail.size() <= r) {
        std::size_t keep = r - tail.size() - head - mark;
        const char* rest = dir.c_str() + head;
        std::size_t from = sj_tailstart(rest, dir.size() - head, keep);
        shown = dir.substr(0, head) + CUTMARK + (rest + from);
        return;
    }
    // Not even the text fits beside the drive and the mark: the text is
    // cut too, its beginning kept and the mark after it.
    if (dir.size() > head + mark) shown = dir.substr(0, head) + CUTMARK;
    std::size_t left = r > shown.size() ? r - shown.size() : 0;
    if (tail.size() <= left) return;
    if (left > mark) shtail = tail.substr(0, sj_prefix(tail.c_str(), left - mark)) + CUTMARK;
    else shtail = tail.substr(0, sj_prefix(tail.c_str(), left));
}

// The current directory and the text after it, in the room left.
static void pathandtail(const char* tail, int room) {
    std::string dir, t;
    titlepath(wholecurdir(0), tail, room, dir, t);
    putname(dir.c_str());
    putname(t.c_str());
}

// The page counter, the entry count and the mark totals, shared by both
// title lines.
static void pagecount(const ListView& v) {
    setcolor(ColorTable[PAGECOLOR]);
    putstr(" <page ");
    putulnum(v.page, 0);
    putbyte('/');
    putulnum(Allpage(v), 0);
    putstr("> ");
}

static void filescount(const ListView& v) {
    setcolor(ColorTable[FILESCOLOR]);
    putbyte(' ');
    putulnum(v.filesnum, 0);
    putstr("files. 'H'ELP ");
    putstr(RESET);
    putstr(ERASEEOL);
    if (v.markednum) {
        std::string total = showntotal(v.markedsize);
        spaces(8 - static_cast<int>(total.size()));
        putstr(total.c_str());
        if (v.markeddirs) putstr("+dir");  // trees not added up
        putbyte('(');
        putulnum(v.markednum, 0);
        putbyte(')');
    }
}

void titleline(const ListView& v, const char* pattern) {
    setcolor(ColorTable[VERSIONCOLOR]);
    putstr(" Velsko Ver");
    putstr(VERSION);
    putbyte(' ');
    pagecount(v);
    setcolor(ColorTable[CDIRCOLOR]);
    putbyte(' ');
    pathandtail(pattern, titlewidth() - 16 - pagecountwidth(v) - 2 - filescountwidth(v) - markswidth(v));
    putbyte(' ');
    filescount(v);
}

void arctitleline(const ListView& v, const char* arcname) {
    setcolor(ColorTable[LZHFILECOLOR]);
    putbyte(' ');
    pathandtail(arcname, titlewidth() - 2 - pagecountwidth(v) - filescountwidth(v) - markswidth(v));
    putbyte(' ');
    pagecount(v);
    filescount(v);
}

void redraw(const ListView& v, const char* pattern) {
    locate(1, 1);
    titleline(v, pattern);
    drawpage(v);
}

void arcredraw(const ListView& v, const char* arcname) {
    locate(1, 1);
    arctitleline(v, arcname);
    drawpage(v);
}

// One item of a key line: the key, in the key colour, and what it does.
struct KeyItem {
    const char* key;
    Msg label;
};

static void keyitems(const KeyItem* items, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        setcolor(ColorTable[BTMKEYCOLOR]);
        putstr(items[i].key);
        putstr(RESET);
        putstr(tr(items[i].label));
    }
    putstr(RESET);
}

void keyline(uint8_t& dirty) {
    static const KeyItem items[] = {
        {"AU", MSG("圧縮 ")}, {"EX", MSG("解凍 ")}, {"M", MSG("移動圧縮 ")}, {"TB", MSG("再帰圧縮 ")},
        {"F", MSG("表示形式 ")}, {"V", MSG("direc ")}, {"L", MSG("wildcard")},
    };
    clrbtmline(RESET);
    keyitems(items, std::size(items));
    dirty = 0;
}

void arckeyline() { arckeyline(false); }

void arckeyline(bool readonly) {
    static const KeyItem items[] = {
        {"EX", MSG("解凍 ")}, {"D", MSG("削除 ")}, {"F", MSG("表示形式 ")},
        {"T", MSG("編集 ")}, {"L,ESC", MSG("戻る ")}, {"S", MSG("ソート")},
    };
    static const KeyItem readonlyitems[] = {
        {"EX", MSG("解凍 ")}, {"F", MSG("表示形式 ")}, {"L,ESC", MSG("戻る ")}, {"S", MSG("ソート")},
    };
    clrbtmline(RESET);
    if (readonly) keyitems(readonlyitems, std::size(readonlyitems));
    else keyitems(items, std::size(items));
}

void putarcname(uint8_t kind) {
    // At the right end of the bottom line: column 74 of 80.
    locate(screenlines, static_cast<int16_t>(btmroom() + 1));
    setcolor(ColorTable[ARCTYPECOLOR]);
    putstr(kindname(kind));
    putstr(RESET);
    putstr(ERASEEOL);
}

void clipnote(uint32_t listed, uint8_t& dirty) {
    if (!listclipped) return;
    listclipped = false;
    // Left of the archiver name, as the response file message.
    clrbtmline(RESET);
    putstr(TR("ファイルがおおすぎますぅ  最初の "));
    putulnum(listed, 0);
    putstr(TR(" 件だけを表示しています"));
    dirty = 1;
}

void fitnote(uint8_t& dirty) {
    if (!btmline_cut) return;
    btmline_cut = false;
    char msg[120];
    std::snprintf(msg, sizeof msg, "BTMLINE=%d: the terminal has %d rows, the bottom line is row %d", btmline_lines,
                  screenlines, screenlines);
    clrbtmline(RESET);
    putstr(msg);
    dirty = 1;
}

int isexec(const char* name) {
    const char* dot = sj_strrpbrk(name, ".");
    if (!dot) return 0;
    if (sj_sameupper(dot, ".EXE")) return 1;
    if (sj_sameupper(dot, ".COM")) return 2;
    if (sj_sameupper(dot, ".BAT")) return 3;
    return 0;
}
