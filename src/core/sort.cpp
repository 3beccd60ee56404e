// Sorting of the file table.
#include "sort.h"

uint8_t kindofsort;
uint8_t revsort;

void reset_sort() { kindofsort = revsort = 0; }
