// CP932 (Shift_JIS as the C library's iconv converts it) and UTF-8, without
// a code-page module: the tables are generated from iconv when the program
// is built.
//
// Names from outside (host names, UTF-8 names in archives) may hold
// characters that CP932 lacks, or bytes that are not UTF-8 at all. Their
// round-trip form carries every byte of such a character as a private code
// of the CP932 user-defined area, lead byte 0xF0 and one trail per byte
// 0x80-0xFF, which converts back to exactly that byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The code point of one CP932 character (a byte, or lead << 8 | trail);
// 0 when CP932 defines none there.
uint32_t cp932_decode(uint16_t code);
// The CP932 code of a code point (a byte, or lead << 8 | trail); 0 when
// CP932 has none.
uint16_t cp932_encode(uint32_t cp);

// The private codes: lead byte, and the trail that stands for a byte
// 0x80-0xFF. Two more trails stand for the backslash and the colon, which a
// host name may hold but a DOS name may not.
constexpr uint8_t SJ_PRIVATE_LEAD = 0xF0;
constexpr uint8_t SJ_PRIVATE_BACKSLASH = 0xC1, SJ_PRIVATE_COLON = 0xC2;
uint8_t sj_private_trail(uint8_t byte);
// The byte a private code's trail stands for; -1 for none.
int sj_private_byte(uint8_t trail);

// Length of the UTF-8 sequence a byte begins: 1 to 4, 0 for a byte that
// begins none.
int utf8_len(uint8_t lead);
// Decodes the UTF-8 character at s[i] (of n bytes); its length in len, or
// len 0 when the bytes there are no UTF-8 character.
uint32_t utf8_next(const char* s, std::size_t n, std::size_t i, std::size_t& len);
// Writes a code point as UTF-8 at o (room for 4 bytes); the end of it.
char* utf8_put(char* o, uint32_t cp);
void put_utf8(std::string& out, uint32_t cp);

// UTF-8 to Shift_JIS. `whole` true: the round-trip form (private codes for
// what CP932 lacks); false: the shown form ("?" for each such character).
std::string utf8_to_sj(const std::string& u8, bool whole);
// Shift_JIS to UTF-8; private codes become their bytes again; a code CP932
// does not define becomes "?".
std::string sj_to_utf8(const std::string& sj);
