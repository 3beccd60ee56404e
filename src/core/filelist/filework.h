// File work in the directory list, where the platform offers it (the
// reach's filework): copy (F5, Y), move and rename (F6, N), make a
// directory (F7, K), delete to the trash (F8, D) or for good (shift-F8, G),
// and jump to a name (J). The questions, the progress line and where the
// cursor goes afterwards are here; the platform does the file work itself
// (copy_entry, make_dir, trash, remove_tree).
#pragma once

#include <cstdint>
#include <string>

#include "files.h"
#include "listview.h"
#include "../startup/startup.h"

// The keys of file work, as Getch gives them where the platform has it.
constexpr uint16_t KEY_F5 = 0x13F, KEY_F6 = 0x140, KEY_F7 = 0x141, KEY_F8 = 0x142, KEY_SHIFTF8 = 0x15B;
// The letters for terminals without function keys.
constexpr uint8_t KEY_COPY = 'Y', KEY_MOVE = 'N', KEY_MKDIR = 'K', KEY_TRASH = 'D', KEY_ERASE = 'G', KEY_JUMP = 'J';

// True where directories are marked too: file work, and never "." or "..".
bool markable(const FileEntry* e);

// Carries out a file-work key of the directory list. 0: not such a key (or
// no file work here); 1: done, the caller draws the cursor; 2: a rescan
// found nothing at all, the list ends.
int filework(uint16_t key, ListView& v, char* pathbuf, Settings* s, uint8_t& dirty);

// The entry the jump goes to: the first from `from` on (wrapping round)
// whose name begins with `text`, ASCII case ignored, else whose name holds
// it; -1 when none does.
long findname(const ListView& v, const std::string& text, std::size_t from);

void reset_filework();
