// Archive contents: archive type detection and the LZH, ARC/PAK and ZIP
// header listers, which fill the file table member by member.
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
#include <string>
#include <vector>

#include "../../formats/bytesrc.h"

// Archive kinds.
constexpr int ARC_NONE = 0, ARC_LZH = 10, ARC_PAK = 12, ARC_ZIP = 13, ARC_SFX = 20;
// The kinds the platform reads for the program (dos::Services::list_archive),
// read-only; their archiver kind is the same number.
constexpr int ARC_TAR = 30, ARC_7Z = 31, ARC_RAR = 32, ARC_CAB = 33, ARC_ISO = 34, ARC_CPIO = 35;

int arctype_by_ext(const char* path);
int arctype_by_sfx(const char* path);
// The kind by the first bytes of the file, for the kinds the platform
// reads (where it reads them): a tar, 7z, RAR, CAB, ISO 9660 or cpio
// archive, or a compressed stream that the platform finds a tar (or cpio)
// archive in.
int arctype_by_content(const char* path);
// By the extension, the self-extracting signature, then the first bytes.
int arctype_of(const char* path);
int archiver_for_arctype(int arctype);
// True for the archiver kinds the platform reads (TAR .. CPIO).
bool readonlykind(int archiver);
// The archiver kind's name as the key line shows it at its right end.
const char* kindname(int archiver);
// The name of an archive kind that nothing here reads (ARJ, ACE, ...),
// when the first bytes of the file say it is one and the platform reads
// archives beyond the program's own kinds; else null.
const char* unreadablekind(const char* path);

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

// Where a caller asks for each member's method of packing (the batch
// lister's JSON): the listers append one text per member, in table order,
// "" where the archive does not say. Null, the default, costs nothing.
extern std::vector<std::string>* packmethods;
// The method names: an LZH method field ("-lh5-"), a ZIP method number, an
// ARC/PAK method byte.
std::string zipmethodname(unsigned method);
std::string arcmethodname(unsigned method);
