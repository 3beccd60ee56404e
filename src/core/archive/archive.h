// Archive contents: archive type detection (dos/dosarchive.h) and the LZH,
// ARC/PAK and ZIP header listers, which fill the file table member by
// member from the format listers (formats/listers.h).
//
// The listers walk an archive's headers without decompressing anything.
// Each writes members into consecutive file table entries from the first
// one (name and dir as the list shows them, `whole` the member's whole
// stored path), adds 1 to the count and the member's size to the byte total
// for each, and stores at most ARCLIMIT members. Damaged, truncated or
// hostile data end the walk quietly with the members read so far. Each
// comes twice: over a path (opened and closed through the DOS services)
// and over a byte source (tests and fuzzers feed bytes from memory).
#pragma once

#include <cstdint>

#include "../../dos/dosarchive.h"
#include "../../formats/bytesrc.h"
#include "../../formats/detect.h"

int archiver_for_arctype(int arctype);
// True for the archiver kinds the platform reads (TAR .. CPIO).
bool readonlykind(int archiver);
// The archiver kind's name as the key line shows it at its right end.
const char* kindname(int archiver);
// The archiver kind a new archive's name asks for by its extension, for
// the kinds that are packed: LHA's for .LZH, .LZS and .LHA, PKZIP's for
// .ZIP and .JAR, PKPAK's for .ARC and .PAK; -1 for any other name.
int packkind_by_name(const char* path);

// Each lists into the file table from its first entry; 1 when the table
// limit ended the listing, else 0.
int kmls(uint32_t* filesnum, uint64_t* filessize, const char* path);
int pakls(uint32_t* filesnum, uint64_t* filessize, const char* path);
int zipls(uint32_t* filesnum, uint64_t* filessize, const char* path);
int kmls(uint32_t* filesnum, uint64_t* filessize, ByteSource& src);
int pakls(uint32_t* filesnum, uint64_t* filessize, ByteSource& src);
int zipls(uint32_t* filesnum, uint64_t* filessize, ByteSource& src);
// The kinds the platform reads, through the DOS services.
int libls(uint32_t* filesnum, uint64_t* filessize, const char* path);
// By the kind's own lister (formats/kinds.h), the file read through the
// DOS services; 0 with nothing listed for a kind that has none.
struct ArcKind;
int kindls(const ArcKind& k, uint32_t* filesnum, uint64_t* filessize, const char* path);
