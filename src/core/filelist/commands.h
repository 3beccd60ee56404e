// What both command loops (the directory list's and the archive
// browser's) share: the marks, the answer keys, the bottom-line messages
// both give, and the one table of the keys they share.
//
// `allmarked` is the directory list's W state, written only by the W key
// and by every rebuild of the list; reset_velsko() clears it.
#pragma once

#include <cstdint>

#include "files.h"
#include "keys.h"
#include "listview.h"

extern uint8_t allmarked;  // 1 after W marked every file

void togglemark(FileEntry* e, ListView& v);
int anymarked(uint32_t n);
// Mark all files, or clear all marks when the last W marked them. `all`
// is that W state: the directory list's allmarked, or the archive
// browser's own.
void markall(ListView& v, uint8_t& all = allmarked);
// Back to the first entry of page 1 with no marks, for a rebuilt table;
// `all`, the W state, cleared too.
void resetview(ListView& v, uint8_t& all = allmarked);
// The bottom-line message after a response file was written.
void showresp(const char* name);
// Where the platform says why a key cannot act: `text`, and `name` after
// it (its end, when the line has no room for all of it), on the bottom
// line until the next key (`dirty` set). False, nothing shown, on DOS.
bool saywhy(uint8_t& dirty, const char* text, const char* name = nullptr);
// True for the keys that answer yes to a question: Y, y, RET and SPACE.
bool yeskey(uint16_t k);

// The bottom-line message of RET on a file that is an archive of a kind
// nothing here reads (`kind`, as unreadablekind() names it), with the bell.
void unreadablemsg(const char* kind);
