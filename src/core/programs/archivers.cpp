// Response files and the archiver command lines: extracting, deleting,
// packing, the archiver's own listing and the viewer.
#include "tools.h"

const char* mkresp(char*, const FileEntry*, uint16_t) { return nullptr; }
char* respname(char*) { return nullptr; }
int arcextract(const char*, const char*, uint8_t, uint8_t) { return 1; }
int arcpack(uint8_t, uint8_t, uint16_t) { return 1; }
void arclist(const char*, uint8_t) {}
void arcviewer(const char*, uint8_t) {}
