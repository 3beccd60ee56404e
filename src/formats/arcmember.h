// What the three archive listers share: little-endian fields and the one
// way a member enters the file table. Internal to the listers (the archiver
// adapters read their headers with le16 and le32 too).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "../core/filelist/files.h"

inline uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t le64(const unsigned char* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }

// The length of a text field of a header: its bytes up to the first NUL,
// at most len.
inline std::size_t textlen(const void* p, std::size_t len) {
    const void* nul = std::memchr(p, 0, len);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - static_cast<const char*>(p)) : len;
}

// Fills the table entry `e` with a member, unmarked: `shown` is cut to fit `name`
// (11 bytes and "~", never splitting a double-byte character), `dir` is
// copied as it is (at most 21 bytes and a NUL), the whole stored path
// (`whole`, n bytes) is kept whole. A size past 32 bits is cut to
// 0xFFFFFFFF where the platform keeps 32-bit sizes.
void putmember(FileEntry& e, uint16_t time, uint16_t date, uint8_t attr, uint64_t size, const char* shown,
               const char* dir, const char* whole, std::size_t n);
