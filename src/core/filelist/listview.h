// The list on the screen: the cursor, page and mark state of one shown
// list (ListView), the page arithmetic, the cells in their four formats,
// the title lines, the key lines and the archiver name on the bottom line.
//
// Both command loops (the directory list and the archive member list) own
// one ListView each over the one file table and decide what to redraw;
// nothing here keeps state of its own. Every name, directory and pattern
// from outside is drawn with its control bytes as "?".
#pragma once

#include <cstdint>
#include <string>

#include "files.h"

struct ListView {
    uint8_t row;          // cursor row within the page, from 1 (screen row row + 1)
    uint8_t column;       // cursor column 1 to 5; stays 1 with one entry per row
    uint32_t page;        // current page, from 1
    uint8_t vertical;     // 0: five names per row; else one entry per row
    uint32_t filesnum;    // entries in the file table
    uint64_t filessize;   // byte total of all entries
    uint16_t listkind;    // 0: directory list; 1: archive member list
    uint32_t markednum;   // marked entries
    uint64_t markedsize;  // byte total of the marked entries, never wrapped
    uint32_t markeddirs;  // marked directories among them (their trees not counted)
};

constexpr uint16_t DIRLIST = 0, ARCLIST = 1;

// Page arithmetic.
uint16_t linesperpage();
uint32_t filesperpage(const ListView& v);
uint32_t Allpage(const ListView& v);
uint32_t filesonpage(const ListView& v);
uint16_t cellindex(uint16_t row, uint16_t column, uint8_t vertical);
// Row and column of the 1-based index n in the five-column layout.
void cellpos(uint16_t n, uint8_t* row, uint8_t* column);
FileEntry* curentry(const ListView& v);
// The table index (from 0) of the entry under the cursor.
std::size_t cursorindex(const ListView& v);
// Puts the cursor on the entry of table index i (from 0; the last entry
// when there are fewer), on its page.
void placecursor(ListView& v, std::size_t i);
// Where the cursor stood: the entry's whole name (an archive member's whole
// stored path) and its index. keepplace() puts the cursor back on that
// entry after the list was built again, or on the nearest place when it is
// gone, where the platform keeps the place; else the cursor stays where
// the caller put it (page 1, as on DOS).
struct Place {
    std::string name;
    std::size_t at = 0;
};
Place placeof(const ListView& v);
void keepplace(ListView& v, const Place& p);
// The terminal changed its size: the screen takes the new size, the
// cursor stays on its entry, and the caller draws everything again.
void relayout(ListView& v);

// Drawing.
void drawentry(const ListView& v, const FileEntry* e, bool highlight);
void drawpage(const ListView& v);
void drawcursor(const ListView& v);
// The cursor cell drawn again without its highlight (before the cursor
// moves elsewhere).
void undrawcursor(const ListView& v);
void movecursor(ListView& v, uint16_t code);
// The cursor move a key asks for (the control keys of the key table, or
// the arrows): KEY_UP, KEY_DOWN, KEY_LEFT or KEY_RIGHT, else 0.
uint16_t cursorkey(uint16_t key);
// A page turn, when the key asks for one (the key table's or PgDn/PgUp;
// false, nothing changed, for any other key): on to the next page from
// its first entry, or back a page with the cursor where it was, staying
// at the last or first page. The caller redraws.
bool turnpage(ListView& v, uint16_t key);
// A mouse event on the list: a click puts the cursor on the entry under
// it, a double click too and then reads as RET, a turn of the wheel moves
// the cursor one row up or down, across pages. The key the loop acts on
// next: RET, KEY_REPAGE when the page changed (turnpage() takes it, the
// caller redraws), or 0 for nothing more (the cursor cell is drawn
// again as after any key).
uint16_t pointer(ListView& v, const dos::MouseEvent& m);
// The title lines fit one row of 80 columns, with the widest mark totals
// the list can reach: only the directory as shown is shortened.
void titleline(const ListView& v, const char* pattern);
// The columns the title keeps for the mark totals: they follow from the
// sizes of every entry.
int markroom(const ListView& v);
void arctitleline(const ListView& v, const char* arcname);
void redraw(const ListView& v, const char* pattern);
void arcredraw(const ListView& v, const char* arcname);
void keyline(uint8_t& dirty);
void arckeyline();
// The key line of an archive read only here: the keys that change an
// archive (D, T) are left out.
void arckeyline(bool readonly);
void putarcname(uint8_t kind);
// When the last listing stopped at the platform's ceiling: says on the
// bottom line how many entries are listed and that the rest are left out,
// up to the archiver name, and sets `dirty` so that the key line comes
// back at the next key.
void clipnote(uint32_t listed, uint8_t& dirty);

// When the terminal has fewer rows than BTMLINE asks for: says on the
// bottom line which row the bottom line now is, and sets `dirty`.
void fitnote(uint8_t& dirty);

// 1 for ".EXE", 2 for ".COM", 3 for ".BAT", 0 for anything else.
int isexec(const char* name);

// The directory `dir` (drive first) and the text after it as the title
// shows them in `room` columns: when both do not fit, the drive, "..." and
// as much of the end of the directory as fits, cut at a whole character;
// when even the text does not fit beside the drive, the text is cut at
// its end behind "...".
void titlepath(const std::string& dir, const std::string& tail, int room, std::string& shown, std::string& shtail);

// A name in at most `width` columns where the platform shows whole names:
// whole when it fits, else cut in the middle with one "~" at whole
// characters, keeping its beginning and its end (the extension and a
// number before it).
std::string midcut(const std::string& s, int width);

// A Unix mode as ls -l shows it ("-rwxr-xr-x", "lrwxrwxrwx").
std::string modestring(uint32_t mode);

// A size in at most `width` columns: its figure when that fits, else in
// units of 1024 bytes, rounded down, with K, M, G, T, P or E after it
// (5 GiB in 8 columns: "5242880K").
std::string sizetext(uint64_t v, int width);

// Text from outside (names, directories, patterns) with every byte below
// 0x20, and 0x7F, shown as "?"; returns the number of bytes drawn.
int putname(const char* s);

// Blanks; an unsigned count right-aligned in a field (whole when it is
// wider); the number of decimal digits of a count.
void spaces(int n);
void putulnum(uint64_t v, int width);
int digits(uint64_t v);

// The width of a cell of the five-name rows; the cursor put at the
// cursor's cell.
int cellwidth();
void locatecursor(const ListView& v);
