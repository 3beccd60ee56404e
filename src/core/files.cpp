// Drive, directory and path operations and the directory scan.
#include <cstring>
#include <string>

#include "../dos/dos.h"
#include "files.h"
#include "sjis.h"

FileEntry filetable[FILETABLE];

void setdrive(char letter) { dos::services->select_drive(letter - 'A'); }

void chgdir(const char* path) { dos::services->change_dir(path); }

int getdrive() { return dos::services->current_drive(); }

void getcurdir(int drive, char* buf) {
    char letter = static_cast<char>(drive > 0 ? 'A' + drive - 1 : 'A' + getdrive());
    std::string dir;
    dos::services->current_dir(drive, dir);
    buf[0] = letter;
    buf[1] = ':';
    buf[2] = '\\';
    // A host directory deeper than the buffer is cut at a whole character.
    sj_strlcpy(buf + 3, dir.c_str(), STARTDIR - 4);
    std::size_t n = std::strlen(buf);
    if (!dir.empty()) buf[n++] = '\\';
    buf[n] = 0;
}

void reset_files() {
    for (FileEntry& e : filetable) e = FileEntry{};
}
