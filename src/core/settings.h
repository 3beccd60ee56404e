// The settings every part of the program reads: the Settings record and
// the option flags, the sizes of the path and start-directory buffers,
// the user commands' slots, ColorTable and the mark character.
//
// The globals are written during start-up (options, configuration file)
// and afterwards only by the keys of the two lists; reset_startup() and
// reset_config() give tests a clean start.
#pragma once

#include <cstdint>

#include "../dos/dos.h"

struct Settings {
    uint8_t showdir;   // non-zero: directories are listed with the files
    uint8_t vertical;  // non-zero: one entry per row
    uint8_t lineset;   // line set of window frames, 0 to 5
    uint8_t archiver;  // 0 LHA, 1 LHarc, 2 PKPAK, 3 PKZIP, 4 PAK, 10 LHA SFX
};

constexpr int PATHBUF = 140;   // the path buffer and every typed line
constexpr int STARTDIR = dos::Reach::STARTDIR;

extern Settings settings;
extern uint8_t fmrflag;      // option F: Fujitsu FMR cursor sequences
extern uint8_t xscriptflag;  // option X: XSCRIPT mode bytes

// The user commands of the archive list: ten slots of at most 9 characters
// (more where the platform allows, up to dos::CFGWORD_MAX).
typedef char UserCmds[10][dos::CFGWORD_MAX + 1];

// Colour slots of ColorTable, named by their configuration keywords.
enum ColorSlot {
    VERSIONCOLOR, PAGECOLOR, CDIRCOLOR, FILESCOLOR, LZHFILECOLOR,
    SORTWINTITLE, SORTCURSORCOLOR, SORTREVERSE, HELPWINTITLE, QUITWINTITLE,
    CURSORCOLOR, MARKCOLOR, SUBDIRCOLOR, NFILECOLOR, DIRARCCOLOR,
    ARCTYPECOLOR, BTMKEYCOLOR, OTHERCOLOR, OTHERRVCOLOR,
    COLORSLOTS
};
extern char ColorTable[COLORSLOTS][10];
extern char markchar;  // drawn before marked entries
// The lists take the mouse where the platform has one (VSKMOUSE=0: no, so
// that the terminal's own selection works).
extern bool mouseon;
