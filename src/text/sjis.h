// Shift_JIS helpers: the one place that knows which bytes lead a
// double-byte character. Every character-aware search and comparison of the
// program goes through here, so that the second byte of a double-byte
// character (which may be 0x5C, the backslash, or 0x2E, the dot) is never
// taken for a delimiter.
#pragma once

#include <cstddef>

// True for a Shift_JIS lead byte: 0x81-0x9F or 0xE0-0xFC.
inline bool iskanji(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The last character of `s` that is one of the single-byte characters of
// `set`, walking `s` character by character; null when there is none.
const char* sj_strrpbrk(const char* s, const char* set);
// The first such character; null when there is none.
const char* sj_strpbrk(const char* s, const char* set);

// Character-aware comparison: -1, 0 or 1. A double-byte character is one
// value lead * 256 + trail, so every double-byte character sorts after every
// single-byte one; a lead byte with nothing after it ends the string.
int sj_strcmp(const char* a, const char* b);

// ASCII letters upper-cased; every other value (Shift_JIS bytes, key codes)
// unchanged.
inline unsigned asciiupper(unsigned c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// True when a and b are equal with the case of ASCII letters ignored.
bool sj_sameupper(const char* a, const char* b);

// Offset of the last character of the first n bytes of s (0 when n is 0),
// walking from the front.
std::size_t sj_lastchar(const char* s, std::size_t n);

// True when the last character of `s` is one of the single-byte characters
// of `set`: a path that ends in a double-byte character whose second byte
// is 0x5C does not end in a backslash.
bool sj_endsin(const char* s, const char* set);

// Length of the longest prefix of `s`, at most `max` bytes, that ends on a
// character boundary.
std::size_t sj_prefix(const char* s, std::size_t max);

// Offset of the longest tail of the first n bytes of `s`, at most `max`
// bytes, that begins on a character boundary.
std::size_t sj_tailstart(const char* s, std::size_t n, std::size_t max);

// Copies `src` into `dst` (room for `cap` bytes, NUL included), cutting it
// at the last whole character that fits.
void sj_strlcpy(char* dst, const char* src, std::size_t cap);

// Copies `src` into a field of `cap` bytes (NUL included): when it does not
// fit, its first cap - 2 bytes and "~" (one byte fewer when that would
// split a double-byte character).
void sj_fitname(char* dst, const char* src, std::size_t cap);

// The name part of a path: what follows its last "\\", ":" or "/" (the
// whole path when it has none).
const char* nameinpath(const char* path);
// The directory part of a path, its last separator ("\\" or "/")
// included, cut to at most 20 bytes on a character boundary, into buf (at
// least 21 bytes); buf is left as it was when the path has none.
void getdir(const char* path, char* buf);
