// How a ZIP member's stored name is read. A ZIP name says nothing of its
// code page unless flagged UTF-8: DOS and Windows tools wrote Shift_JIS
// (CP932), and Unix tools write the bytes of their UTF-8 file names without
// the flag (Info-ZIP's zip among them). The ZIP lister and the ZIP archiver
// both decide here, so the list shows the names that extraction writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Central directory fields the reading depends on.
struct ZipNameFields {
    uint16_t madeby = 0;  // "version made by": the upper byte is the host system
    uint16_t flags = 0;   // general-purpose flags: bit 11, the name is UTF-8
    const char* name = nullptr;  // the stored name, all n bytes of it
    std::size_t n = 0;
    const unsigned char* extra = nullptr;  // the extra field
    std::size_t extralen = 0;
};

constexpr uint16_t ZIP_FLAG_UTF8 = 0x0800;
constexpr unsigned ZIP_HOST_UNIX = 3;
constexpr uint16_t ZIP_EXTRA_UNICODEPATH = 0x7075;

// True when the name is read as UTF-8, its text then in `u8`:
//   - the name is flagged UTF-8: the stored bytes (valid UTF-8 or not);
//   - an Info-ZIP Unicode Path extra field (version 1) holds the CRC-32 of
//     the stored name and a valid UTF-8 name: that name;
//   - the stored bytes are valid UTF-8 holding a byte above 0x7F, and the
//     archive was made on Unix, or the bytes are no CP932 text at all: the
//     stored bytes.
// False: the stored bytes are Shift_JIS.
bool zipname_utf8(const ZipNameFields& f, std::string& u8);

// True when every character of the bytes is one CP932 defines (or a
// private code of the round-trip form): Shift_JIS that converts to UTF-8
// without a "?".
bool sj_readable(const char* s, std::size_t n);

// The bytes are valid UTF-8.
bool utf8_valid(const char* s, std::size_t n);

// CRC-32 (the ZIP one: polynomial 0xEDB88320, reflected).
uint32_t zip_crc32(const void* p, std::size_t n);
