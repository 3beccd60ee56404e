// The DOS command lines of the archiver words, read the one way: switch
// groups ("-r2p1", PAK's "/m /s"), the command word, the archive and where
// the names begin; the letters of a group and what they ask for.
#pragma once

#include <string>

#include "output.h"

namespace adapt {

// Where the words put their switch groups.
enum class Form {
    Leading,  // PKUNPAK, PKUNZIP: "-" groups, then the archive
    Word,     // LHA: the command word, "-" groups, the archive
    Mixed,    // PAK: "-" and "/" groups and one one-letter command word in any order, then the archive
    Around,   // PKZIP: "-" groups before the archive and after it, up to the first name
};

struct DosLine {
    std::string command;   // the command word (Word, Mixed); "" when none
    std::string switches;  // the letters of the "-" groups, in order, without their "-"
    std::string groups;    // Mixed: every group as given, each followed by a blank
    std::string archive;   // "" when none is named
    bool hasarchive = false;
    int next = 0;          // the index in argv where the names begin
};

// Reads argv[1..argc) in the form the word takes.
DosLine readline(int argc, char** argv, Form form);

// Switch letters of a DOS switch group ("-r2p1", "/m /s"): the level of a
// letter, or -1 when it is not there ('+' counts as 1, '-' as 0).
int switchlevel(const std::string& group, char letter);

// "/m /s": DOS switches, each "/" and a letter or two, blank separated
// (not a host path such as "/tmp/a.arc").
bool slashgroup(const std::string& a);

// The store-back of an edited member: "-as=PATH", or "-as=@FILE" with
// FILE a response file whose one line is PATH, names the stored path of
// the one member the file replaces, in its place and whatever the times
// say. The argument is taken out of argv (argc counts one fewer); false
// when there is none. `path` gets the stored path's Shift_JIS bytes.
bool takestoreas(int& argc, char** argv, std::string& path);

// PKUNPAK's and PKUNZIP's switch letters: "n" newer files only, "o"
// overwrite, else ask.
Exists policyof(const std::string& opts);

}  // namespace adapt
