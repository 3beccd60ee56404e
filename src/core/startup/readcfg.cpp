// The configuration file: ColorTable, the mark character and readcfg,
// which also sets the screen lines, the pager and editor words, the user
// commands and the default option letters.
#include <algorithm>
#include <cstring>

#include "../../dos/dos.h"
#include "../../formats/kinds.h"
#include "../console/console.h"
#include "../../text/sjis.h"
#include "startup.h"
#include "../programs/tools.h"

namespace {

struct Color {
    ColorSlot slot;
    const char* keyword;
    const char* fallback;  // the built-in colour
};

// One row per slot, in the order of ColorSlot.
constexpr Color COLORS[] = {
    {VERSIONCOLOR, "VERSIONCOLOR", "7"},
    {PAGECOLOR, "PAGECOLOR", "7;42"},
    {CDIRCOLOR, "CDIRCOLOR", "7;42"},
    {FILESCOLOR, "FILESCOLOR", "7;45"},
    {LZHFILECOLOR, "LZHFILECOLOR", "7;46"},
    {SORTWINTITLE, "SORTWINTITLE", "33"},
    {SORTCURSORCOLOR, "SORTCURSORCOLOR", "7;46"},
    {SORTREVERSE, "SORTREVERSE", "7;42"},
    {HELPWINTITLE, "HELPWINTITLE", "33"},
    {QUITWINTITLE, "QUITWINTITLE", "33"},
    {CURSORCOLOR, "CURSORCOLOR", "7;46"},
    {MARKCOLOR, "MARKCOLOR", "35"},
    {SUBDIRCOLOR, "SUBDIRCOLOR", "33"},
    {NFILECOLOR, "NFILECOLOR", "37"},
    {DIRARCCOLOR, "DIRARCCOLOR", "36"},
    {ARCTYPECOLOR, "ARCTYPECOLOR", "33"},
    {BTMKEYCOLOR, "BTMKEYCOLOR", "36"},
    {OTHERCOLOR, "OTHERCOLOR", "36"},
    {OTHERRVCOLOR, "OTHERRVCOLOR", "7;46"},
};
static_assert(sizeof COLORS / sizeof COLORS[0] == COLORSLOTS, "one row per colour slot");

constexpr bool inorder() {
    for (int i = 0; i < COLORSLOTS; ++i)
        if (COLORS[i].slot != i) return false;
    return true;
}
static_assert(inorder(), "colour rows in slot order");

// The DOS program's line buffer and field length: a longer line arrives in
// pieces, and keyword, value and text are cut to FIELD. A platform that
// takes longer command words reads lines and fields long enough for them.
constexpr int LINEBUF = 200;
constexpr int FIELD = 81;
constexpr int LONGLINEBUF = 2 * dos::CFGWORD_MAX + 100;
constexpr int LONGFIELD = LONGLINEBUF - 1;
constexpr std::size_t SLOTTEXT = 9;  // a colour; on DOS also a command word

// The lines of the file as fgets with a buffer of `linebuf` bytes gives
// them: up to and including a line feed, at most linebuf - 1 bytes.
// `atend` tells that the piece read ends at the end of the file.
struct Lines {
    int handle;
    int linebuf;
    char chunk[4096];
    long pos = 0, len = 0;
    bool atend = false;
    Lines(int h, int lb) : handle(h), linebuf(lb) {}
    ~Lines() { dos::services->close(handle); }  // also when an option ends the process

    int next() {
        if (pos == len) {
            len = dos::services->read(handle, chunk, sizeof chunk);
            pos = 0;
            if (len <= 0) {
                len = 0;
                return -1;
            }
        }
        return static_cast<unsigned char>(chunk[pos++]);
    }
    bool get(char* buf) {
        int n = 0;
        atend = false;
        while (n < linebuf - 1) {
            int c = next();
            if (c < 0) {
                atend = true;
                break;
            }
            buf[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        buf[n] = 0;
        return n > 0;
    }
};

// Copies at most `max` bytes of [from, to) and a NUL.
void field(char* dst, const char* from, const char* to, std::size_t max) {
    std::size_t n = static_cast<std::size_t>(to - from);
    if (n > max) n = max;
    std::memcpy(dst, from, n);
    dst[n] = 0;
}

// Copies a value of at most `max` bytes into a slot; a longer one is
// refused and the slot keeps what it had.
void setslot(char* slot, const char* v, std::size_t max) {
    if (std::strlen(v) <= max) std::strcpy(slot, v);
}

// The value as a decimal number: optional sign, digits up to the first
// other character; beyond the range of the screen lines it saturates.
long number(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool neg = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v < 100000) v = v * 10 + (*s - '0');
    return neg ? -v : v;
}

// The colour a keyword names; null for any other keyword.
const Color* colorof(const char* keyword) {
    for (const Color& c : COLORS)
        if (!std::strcmp(keyword, c.keyword)) return &c;
    return nullptr;
}

}  // namespace

char ColorTable[COLORSLOTS][10];
char markchar;
bool mouseon;

void reset_config() {
    for (const Color& c : COLORS) std::strcpy(ColorTable[c.slot], c.fallback);
    markchar = '*';
    mouseon = true;
}

// The built-in values are there before anything runs.
static const bool configured = (reset_config(), true);

void readcfg(const char* cfgfile, UserCmds userpr, Settings* s) {
    int h = dos::services->open(cfgfile, dos::OPEN_READ);
    if (h < 0) return;
    // Colours keep their 9 characters; command words take what the
    // platform allows.
    const std::size_t cfgword = dos::services->reach().cfgword;
    const std::size_t wordmax = cfgword > SLOTTEXT ? std::min(cfgword, dos::CFGWORD_MAX) : SLOTTEXT;
    const bool longwords = wordmax > SLOTTEXT;
    const std::size_t fieldmax = longwords ? LONGFIELD : FIELD;
    Lines lines(h, longwords ? LONGLINEBUF : LINEBUF);
    char buf[LONGLINEBUF];
    while (lines.get(buf)) {
        if (buf[0] == ';') continue;
        // The line's end: CR LF, LF alone, or the end of the file. A piece
        // of a longer line (or a line cut short by a NUL byte) loses its
        // last two characters, as a CR LF end would.
        int len = static_cast<int>(std::strlen(buf));
        if (len >= 2 && buf[len - 2] == '\r' && buf[len - 1] == '\n') len -= 2;
        else if (len >= 1 && buf[len - 1] == '\n') len -= 1;
        else if (!lines.atend) len -= 2;
        if (len <= 0) continue;
        buf[len] = 0;

        const char* eq = std::strchr(buf, '=');
        if (!eq || eq == buf) continue;
        char keyword[LONGFIELD + 1], value[LONGFIELD + 1], text[LONGFIELD + 1];
        field(keyword, buf, eq, fieldmax);
        const char* v = eq + 1;
        const char* vend = v;
        while (*vend && *vend != ' ') ++vend;
        field(value, v, vend, fieldmax);
        if (!value[0]) continue;
        field(text, v, v + std::strlen(v), fieldmax);

        for (char* p = keyword; *p; ++p) *p = static_cast<char>(asciiupper(static_cast<unsigned char>(*p)));
        if (char* hash = std::strchr(text, '#')) *hash = 0;
        for (std::size_t n = std::strlen(text); n && text[n - 1] == ' ';) text[--n] = 0;

        if (const Color* c = colorof(keyword)) {
            // A colour goes into a terminal sequence: digits and ";" only.
            if (std::strspn(value, "0123456789;") == std::strlen(value)) setslot(ColorTable[c->slot], value, SLOTTEXT);
        } else if (!std::strcmp(keyword, "MARKCHAR")) {
            markchar = value[0];
        } else if (!std::strcmp(keyword, "VSKOPTION")) {
            if (!optflag) getopt(value, s);
        } else if (!std::strcmp(keyword, "BTMLINE")) {
            // The page arithmetic needs at least one list row.
            long n = number(value);
            screenlines = static_cast<int16_t>(n < 3 ? 24 : n > 32767 ? 32767 : n);
            btmline_lines = screenlines;
            btmline_given = true;
        } else if (!std::strcmp(keyword, "VSKLANG")) {
            dos::services->language(value);
        } else if (!std::strcmp(keyword, "VSKPAGER")) {
            setslot(pagerword, value, wordmax);
        } else if (!std::strcmp(keyword, "VSKMOUSE")) {
            mouseon = std::strcmp(value, "0") != 0;
        } else if (!std::strcmp(keyword, "VSKVIEWCONV")) {
            viewconv = !std::strcmp(value, "1");
        } else if (!std::strcmp(keyword, "VSKARCHIVER") && dos::services->reach().morecommands) {
            // The archiver chosen at the start, as @ would choose it; an
            // option letter A (command line or VSKOPTION) wins.
            for (std::size_t i = 0; i < ARCKINDCOUNT && !archiveropt; ++i) {
                const ArcKind& k = ARCKINDS[i];
                if (k.cycled && sj_sameupper(value, k.name)) {
                    s->archiver = static_cast<uint8_t>(k.archiver);
                    startarchiver = static_cast<uint8_t>(k.archiver);
                }
            }
        } else if (!std::strcmp(keyword, "VSKEDITOR")) {
            setslot(editorword, value, wordmax);
        } else if (!std::strncmp(keyword, "VSKUSER", 7) && keyword[7] >= '0' && keyword[7] <= '9' && !keyword[8]) {
            setslot(userpr[keyword[7] - '0'], text, wordmax);
        }
    }
}
