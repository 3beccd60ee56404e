// Start-up and settings: the program's entry and exit, the option letters
// and the Settings record, the configuration file with ColorTable, the mark
// character and the user commands.
//
// The globals below are written during start-up (options, configuration
// file) and afterwards only by the keys of the two lists; reset_startup()
// gives tests a clean start.
#pragma once

#include <cstdint>

#include "../../dos/dos.h"

struct Settings {
    uint8_t showdir;   // non-zero: directories are listed with the files
    uint8_t vertical;  // non-zero: one entry per row
    uint8_t lineset;   // line set of window frames, 0 to 5
    uint8_t archiver;  // 0 LHA, 1 LHarc, 2 PKPAK, 3 PKZIP, 4 PAK, 10 LHA SFX
};

constexpr int PATHBUF = 140;   // the path buffer and every typed line
constexpr int STARTDIR = 80;

extern Settings settings;
extern uint8_t fmrflag;      // option F: Fujitsu FMR cursor sequences
extern uint8_t xscriptflag;  // option X: XSCRIPT mode bytes
extern uint8_t optflag;      // 1 when the command line held an option argument
extern char pathbuf[PATHBUF];
extern char startdir[STARTDIR];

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

// The process: returns the exit code (0 normal, 1 nothing to list at
// start, 2 no fast console output, 4 break).
int vsk_main(int argc, char** argv);
int chkint29();
void nowreading();
void quitproc();
[[noreturn]] void onbreak();

// Applies the option letters of `text`; an invalid letter writes the usage
// text and ends the process with code 0.
void getopt(const char* text, Settings* s);
void usage();

// Applies the configuration file; a missing file changes nothing.
void readcfg(const char* cfgfile, UserCmds userpr, Settings* s);
// ColorTable and the mark character back to their built-in values.
void reset_config();

// Back to the state of a fresh start (for tests).
void reset_startup();
