// Archive kinds, and how a file is told to be one: by the extension of its
// name, by the LHA self-extracting signature, by its first bytes. The
// detection reads the file through a callback, so that the program (through
// the DOS services) and the batch lister (through the host) read it alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Archive kinds.
constexpr int ARC_NONE = 0, ARC_LZH = 10, ARC_PAK = 12, ARC_ZIP = 13, ARC_SFX = 20;
// The kinds the platform reads for the program (dos::Services::list_archive),
// read-only; their archiver kind is the same number.
constexpr int ARC_TAR = 30, ARC_7Z = 31, ARC_RAR = 32, ARC_CAB = 33, ARC_ISO = 34, ARC_CPIO = 35;

// Reads up to n bytes at `off` of the file looked at into buf: the number
// read, 0 when it cannot be read.
using ReadAt = std::function<std::size_t(uint64_t off, void* buf, std::size_t n)>;

// By the extension of the path (its last "."): the program's own kinds,
// and where `platform` (the platform reads archives beyond them) those too.
int kind_by_ext(const char* path, bool platform);
// An LHA self-extracting executable: an ".EXE" with the signature.
int kind_by_sfx(const char* path, const ReadAt& read);
// Every kind read here, by its content (where the platform reads archives
// the program asks this before the name): an LZH archive or a
// self-extractor whose headers are found, ARC, ZIP, a tar, 7z, RAR, CAB,
// ISO 9660 or cpio archive, or a compressed stream in which
// `holds_archive()` finds an archive (a tar, or a cpio).
int kind_by_content(const ReadAt& read, const std::function<bool()>& holds_archive);
// A compressed stream (gzip, bzip2, xz, zstd, lzip, lzma, compress, lz4),
// by its first bytes, whatever it holds.
bool compressed_stream(const ReadAt& read);
// The name of a kind that nothing here reads (ARJ, ACE, ...) when the
// first bytes say the file is one; else null.
const char* unreadable_kind(const ReadAt& read);
