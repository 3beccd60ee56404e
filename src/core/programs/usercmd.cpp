// User commands of the archive list and the command interpreter of the
// directory list.
#include "tools.h"

int usercmd(const char*, const char*) { return 0; }
int shellrescan(uint16_t*, uint32_t*, char*, Settings*) { return 0; }
int noextlen(const char*) { return 0; }
