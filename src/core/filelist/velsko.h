// The directory list's command loop: one key at a time, the cursor and the
// marks, page turns, layout and directory toggles, the wildcard prompt,
// the archiver choice and changing into directories.
//
// `allmarked` is written only by the W key and by every rebuild of the
// list; reset_velsko() gives tests a clean start.
#pragma once

#include <cstdint>

#include "files.h"
#include "listview.h"
#include "../startup/startup.h"

extern uint8_t allmarked;  // 1 after W marked every file

// Runs the list until the user quits (0) or a rescan finds nothing at all (1).
int velsko(uint32_t filesnum, uint64_t filessize, char* pathbuf, const UserCmds userpr, Settings* s);

void togglemark(FileEntry* e, ListView& v);
int anymarked(uint32_t n);
// Mark all files, or clear all marks when the last W marked them. `all`
// is that W state: the directory list's allmarked, or the archive
// browser's own.
void markall(ListView& v, uint8_t& all = allmarked);
// Back to the first entry of page 1 with no marks, for a rebuilt table;
// `all`, the W state, cleared too.
void resetview(ListView& v, uint8_t& all = allmarked);
void fullredraw(uint8_t& dirty, const Settings* s, const ListView& v, const char* pathbuf);
// The wildcard prompt and the rescan with the answer; 1 when neither the
// answer nor the previous pattern found anything; 2 when the answer was
// refused (it names no directory, or is too long) with its reason on the
// bottom line, nothing changed.
int askwild(uint32_t* filesnum, uint64_t* filessize, char* pathbuf, Settings* s);
// The bottom-line message after a response file was written.
void showresp(const char* name);
// Where the platform says why a key cannot act: `text`, and `name` after
// it (its end, when the line has no room for all of it), on the bottom
// line until the next key (`dirty` set). False, nothing shown, on DOS.
bool saywhy(uint8_t& dirty, const char* text, const char* name = nullptr);
// True for the keys that answer yes to a question: Y, y, RET and SPACE.
bool yeskey(uint16_t k);

// E and X on an entry: the whole archive extracted through arcextract; 1
// when a command ran, 0 when the entry is no archive or the user cancelled.
int extractentry(uint8_t key, const FileEntry* e);

void reset_velsko();
