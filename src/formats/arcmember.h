// What the archive listers and the archivers' adapters share in reading
// headers: little-endian fields and NUL-ended text fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
