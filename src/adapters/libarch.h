// What the adapters that read archives through libarchive (PKUNZIP and
// UNPACK) share: the names asked for, and copying a member's data out.
#pragma once

#include <archive.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common.h"
#include "output.h"

namespace adapt {

// A name asked for: a response-file line holds the member's stored bytes
// (or its name in Shift_JIS); a command-line name is host text, maybe made
// absolute.
struct Wanted {
    std::string text;
    bool fromresp;
    bool found = false;
};

std::vector<Wanted> wanted(const std::vector<Name>& names);
// Every name asked for that matched no member, said; true when there was one.
bool unmatched(const std::vector<Wanted>& w);
// "\" made "/".
std::string slashed(std::string s);
// libarchive's word on the last failure; it has none for some (an archive
// cut inside a signature).
std::string errtext(struct archive* a);

// Copies the data of the entry `a` is at into `fd` (the file `out` began
// for `parts`), through `buf`: never more than `declared` bytes
// (UINT64_MAX: no bound). False, said under `name`, when the data end in
// an error, run past the declared size, or cannot be written.
bool copydata(struct archive* a, int fd, uint64_t declared, const std::string& name, Output& out,
              const std::vector<std::string>& parts, std::vector<char>& buf);

}  // namespace adapt
