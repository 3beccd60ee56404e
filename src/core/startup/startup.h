// Start-up: the program's entry and exit, the option letters and the
// configuration file (which set the records of settings.h), the start
// directory and the path buffer.
//
// The globals below are written during start-up; reset_startup() gives
// tests a clean start.
#pragma once

#include <cstdint>

#include "../settings.h"
#include "vskmain.h"

extern uint8_t optflag;      // 1 when the command line held an option argument
extern uint8_t archiveropt;  // 1 once an option letter A chose the archiver
// The archiver the directory list starts with again after an archive named
// on the command line: LHA, or VSKARCHIVER's where the platform has it.
extern uint8_t startarchiver;
extern char pathbuf[PATHBUF];
extern char startdir[STARTDIR];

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
