// Sorting of the file table: the sort kind, the reverse flag and cmpfile.
#pragma once

#include <cstdint>

#include "files.h"

extern uint8_t kindofsort;  // 0 unsorted, 1..7
extern uint8_t revsort;     // 1: every order reversed

int cmpfile(const FileEntry* a, const FileEntry* b);
// Sorts the first n entries of the file table with cmpfile.
void sorttable(uint32_t n);

void reset_sort();
