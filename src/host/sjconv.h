// Shift_JIS (CP932) and UTF-8, both ways, for the Linux side of the seam.
//
// Host names may hold characters that CP932 lacks, or bytes that are not
// UTF-8 at all. Such a character is shown to the program as "?", but the
// entry's whole name must still name the host file, so the whole form
// carries every byte of it as a private code of the CP932 user-defined
// area (lead byte 0xF0, one code per byte 0x80-0xFF), which converts back
// to exactly that byte.
#pragma once

#include <cstdint>
#include <string>

#include "../formats/names.h"
#include "../text/cp932.h"

namespace host {

// UTF-8 to Shift_JIS. `whole` true: the round-trip form (private codes for
// what CP932 lacks); false: the shown form ("?" for each such character).
std::string utf8_to_sjis(const std::string& u8, bool whole);

// True when a host file name (a path component) is no UTF-8 but
// Shift_JIS text (the rule is with the other name rules).
using ::sjis_hostname;

// The whole form of one host file name (a path component). A Shift_JIS
// name (sjis_hostname) is its own bytes: shown, sorted and matched as
// the text it is. Any other: as utf8_to_sjis(name, true), and a
// backslash or a colon in the name, which DOS would take for a separator
// or a drive, as a private code too, so that the name names the same
// file when it comes back as a path.
std::string hostname_to_sjis(const std::string& name);
// The private-code form, for every name (a Shift_JIS name whose UTF-8
// twin is in the same directory needs it, to be told from the twin).
std::string hostname_to_private(const std::string& name);

// A Shift_JIS path ("/" separated) as the host path of what is there: each
// component in UTF-8, or as its own bytes when only a file of that
// Shift_JIS name exists.
std::string sjis_to_hostpath(const std::string& sj);

// Shift_JIS to UTF-8; private codes become their bytes again; a code CP932
// does not define becomes "?".
std::string sjis_to_utf8(const std::string& sj);

// The UTF-8 helpers are the program's own (src/text/cp932.h).
using ::put_utf8;
using ::utf8_len;
using ::utf8_put;

}  // namespace host
