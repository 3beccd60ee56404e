// Archive type detection: by the extension of the name, and for LHA
// self-extracting executables by the signature in the file.
#include <cstring>

#include "../../dos/dos.h"
#include "archive.h"
#include "../sjis.h"

namespace {

// The extension: from the last "." of the whole path (directory names
// included) to the end, found character by character; null when none.
const char* extension(const char* path) { return sj_strrpbrk(path, "."); }

// The start of an executable as the signature test reads it.
constexpr std::size_t SFX_PROBE = 128;
constexpr std::size_t SFX_SIGNATURE = 36;  // "LHA's SFX " at bytes 36 to 45
constexpr char SFX_TEXT[] = "LHA's SFX ";

}  // namespace

int arctype_by_ext(const char* path) {
    const char* ext = extension(path);
    if (!ext) return ARC_NONE;
    if (sj_sameupper(ext, ".LZH") || sj_sameupper(ext, ".LZS")) return ARC_LZH;
    if (sj_sameupper(ext, ".ARC")) return ARC_PAK;
    if (sj_sameupper(ext, ".ZIP")) return ARC_ZIP;
    return ARC_NONE;
}

int arctype_by_sfx(const char* path) {
    const char* ext = extension(path);
    if (!ext || !sj_sameupper(ext, ".EXE")) return ARC_NONE;
    int h = dos::services->open(path, dos::OPEN_READ);
    if (h < 0) return ARC_NONE;
    unsigned char buf[SFX_PROBE];
    long got = dos::services->read(h, buf, sizeof buf);
    dos::services->close(h);
    if (got < static_cast<long>(SFX_PROBE)) return ARC_NONE;
    return std::memcmp(buf + SFX_SIGNATURE, SFX_TEXT, sizeof SFX_TEXT - 1) == 0 ? ARC_SFX : ARC_NONE;
}

int arctype_of(const char* path) {
    int t = arctype_by_ext(path);
    return t ? t : arctype_by_sfx(path);
}

int archiver_for_arctype(int arctype) {
    switch (arctype) {
    case ARC_LZH: return 0;   // LHA
    case ARC_PAK: return 2;   // PKPAK
    case ARC_ZIP: return 3;   // PKZIP
    case ARC_SFX: return 10;  // LHA, self-extracting
    default: return 0;
    }
}
