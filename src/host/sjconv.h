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

namespace host {

// UTF-8 to Shift_JIS. `whole` true: the round-trip form (private codes for
// what CP932 lacks); false: the shown form ("?" for each such character).
std::string utf8_to_sjis(const std::string& u8, bool whole);

// The whole form of one host file name (a path component): as
// utf8_to_sjis(name, true), and a backslash or a colon in the name, which
// DOS would take for a separator or a drive, as a private code too, so
// that the name names the same file when it comes back as a path.
std::string hostname_to_sjis(const std::string& u8name);

// Shift_JIS to UTF-8; private codes become their bytes again; a code CP932
// does not define becomes "?".
std::string sjis_to_utf8(const std::string& sj);

// One Shift_JIS character (a byte, or lead << 8 | trail) as a Unicode code
// point; 0 when it does not decode.
uint32_t sjis_char_to_unicode(uint16_t code);

// Appends a code point as UTF-8.
void put_utf8(std::string& out, uint32_t cp);
// Writes a code point as UTF-8 at o (room for 4 bytes); the end of it.
char* utf8_put(char* o, uint32_t cp);
// Length of the UTF-8 sequence a byte begins: 1 to 4, 0 for a byte that
// begins none.
int utf8_len(uint8_t lead);

}  // namespace host
