// Single members of an archive: extracted into the work directory, viewed,
// run, edited and stored back; the pager and the editor.
#include "tools.h"

int arcget(const char*, const FileEntry*, const char*, uint8_t) { return 1; }
int arcview(const char*, const char*, const FileEntry*, char*, uint8_t) { return 1; }
int arcexec(const char*, const FileEntry*, char*, uint8_t) { return 1; }
int arcedit(const char*, const FileEntry*, char*, uint8_t) { return 1; }
int arcstore(const char*, const char*, uint8_t) { return 1; }
void pager(const char*) {}
void runeditor(const char*) {}
void tmprename(const char*, const char*, const char*) {}
