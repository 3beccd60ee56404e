#include "keys.h"

const uint8_t keytab[KEYSLOTS] = {
    ' ', '\t', '\r', 0x05, 0x18, 0x13, 0x04,
    'E', 'X', 'S', 'D',
    'C', 'R', 'E', 'X',
    'A', 'U', 'M', 'T', 'B',
    'F', 'V', 'L', '@', 'Z',
    'W', 'H', 'P', 'S', 'D', 'Q', 0x1B,
    '?', '!', '/', 'M', 'T',
};
