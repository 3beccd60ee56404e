// The program's archive kinds: which archiver each is packed with, which
// are read-only, their names.
#include "archive.h"

bool readonlykind(int archiver) { return archiver >= ARC_TAR && archiver <= ARC_CPIO; }

const char* kindname(int archiver) {
    switch (archiver) {
    case ARC_TAR: return "TAR";
    case ARC_7Z: return "7-Zip";
    case ARC_RAR: return "RAR";
    case ARC_CAB: return "CAB";
    case ARC_ISO: return "ISO";
    case ARC_CPIO: return "CPIO";
    default: return "";
    }
}

int archiver_for_arctype(int arctype) {
    switch (arctype) {
    case ARC_LZH: return 0;   // LHA
    case ARC_PAK: return 2;   // PKPAK
    case ARC_ZIP: return 3;   // PKZIP
    case ARC_SFX: return 10;  // LHA, self-extracting
    default: return readonlykind(arctype) ? arctype : 0;
    }
}
