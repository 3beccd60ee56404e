// Archive contents: archive type detection and the LZH, ARC/PAK and ZIP
// header listers, which fill the file table member by member.
#pragma once

#include <cstdint>

// Archive kinds.
constexpr int ARC_NONE = 0, ARC_LZH = 10, ARC_PAK = 12, ARC_ZIP = 13, ARC_SFX = 20;

int arctype_by_ext(const char* path);
int arctype_by_sfx(const char* path);
int arctype_of(const char* path);
int archiver_for_arctype(int arctype);

// Each lists into the file table from its first entry; 1 when the table
// limit ended the listing, else 0.
int kmls(uint16_t* filesnum, uint32_t* filessize, const char* path);
int pakls(uint16_t* filesnum, uint32_t* filessize, const char* path);
int zipls(uint16_t* filesnum, uint32_t* filessize, const char* path);
