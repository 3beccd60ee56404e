// The archive browser: the members of one archive in the list view, and
// the commands that act on them (marks, pages, layout, sorting, help,
// extracting and deleting through the archiver, viewing, running and
// editing single members, the archiver's listing, user commands, the
// viewer and the command interpreter).
//
// The browser overwrites the file table with the members; its callers
// rescan their directory when it returns. It keeps no globals: its view,
// mark-all toggle and copy of Settings live for one call.
#pragma once

#include <cstdint>

#include "../filelist/commands.h"
#include "../filelist/listview.h"
#include "../settings.h"

// Lists the archive into the file table by the archiver kind, sorted by
// the sort kind; 0 when at least one member is listed, else 1.
int arcls(uint32_t* filesnum, uint64_t* filessize, const char* arcname, const Settings* s);
// Browses the archive `arcname` (its whole name, relative to the current
// directory): 0 back to the file list (L, ESC), 2 end the program (Q), 1
// nothing to browse (a listing found no member, or the kind has no lister).
int arcbrowse(const char* arcname, const UserCmds userpr, Settings s);
// The same with the name the title shows (for an archive inside another,
// whose work copy is `arcname`).
int arcbrowse(const char* arcname, const UserCmds userpr, Settings s, const char* title);
// The whole browser screen: key line, archiver name, title and page.
void arcscreen(const ListView& v, const Settings& s, const char* arcname);
// The bottom-line message of P: `freebuf` holds "@" and the response
// file's name; the message is the directory list's.
void respmsg(const char* freebuf);
