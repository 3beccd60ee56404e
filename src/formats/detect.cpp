#include "detect.h"

#include <cstring>
#include <string>

#include "../text/sjis.h"

namespace {

// The extension: from the last "." of the whole path (directory names
// included) to the end, found character by character; null when none.
const char* extension(const char* path) { return sj_strrpbrk(path, "."); }

// The start of an executable as the signature test reads it.
constexpr std::size_t SFX_PROBE = 128;
constexpr std::size_t SFX_SIGNATURE = 36;  // "LHA's SFX " at bytes 36 to 45
constexpr char SFX_TEXT[] = "LHA's SFX ";

// The kinds the platform reads, by their extensions. A compressed tar is
// named by its own extension (.tgz) or by ".tar" and the compressor's
// (".tar.gz"); "." is never the second byte of a double-byte character, so
// the ending is found byte by byte.
int platformext(const char* path, const char* ext) {
    static const char* const tars[] = {".TAR", ".TGZ", ".TAZ", ".TBZ", ".TBZ2", ".TB2", ".TXZ", ".TZST", ".TZS", ".TLZ"};
    for (const char* t : tars)
        if (sj_sameupper(ext, t)) return ARC_TAR;
    static const char* const compressed[] = {".GZ", ".BZ2", ".XZ", ".ZST", ".LZ", ".LZMA", ".Z", ".LZ4"};
    std::size_t n = std::strlen(path), e = std::strlen(ext);
    for (const char* c : compressed)
        if (sj_sameupper(ext, c) && n - e >= 4 && sj_sameupper(std::string(path + n - e - 4, 4).c_str(), ".TAR"))
            return ARC_TAR;
    if (sj_sameupper(ext, ".7Z")) return ARC_7Z;
    if (sj_sameupper(ext, ".RAR")) return ARC_RAR;
    if (sj_sameupper(ext, ".CAB")) return ARC_CAB;
    if (sj_sameupper(ext, ".ISO")) return ARC_ISO;
    if (sj_sameupper(ext, ".CPIO")) return ARC_CPIO;
    return ARC_NONE;
}

bool at(const unsigned char* buf, std::size_t got, std::size_t off, const char* sig, std::size_t n) {
    return got >= off + n && std::memcmp(buf + off, sig, n) == 0;
}

constexpr std::size_t PROBE = 512;
constexpr std::size_t TAR_MAGIC = 257;        // "ustar" in a POSIX or GNU tar header
constexpr uint64_t ISO_DESCRIPTOR = 0x8001;   // "CD001" in the first volume descriptor

}  // namespace

int kind_by_content(const ReadAt& read, const std::function<bool()>& holds_archive) {
    unsigned char b[PROBE];
    std::size_t got = read(0, b, sizeof b);
    if (!got) return ARC_NONE;
    if (at(b, got, 0, "7z\xBC\xAF\x27\x1C", 6)) return ARC_7Z;
    if (at(b, got, 0, "Rar!\x1A\x07", 6)) return ARC_RAR;
    if (at(b, got, 0, "MSCF\0\0\0\0", 8)) return ARC_CAB;
    if (at(b, got, TAR_MAGIC, "ustar", 5)) return ARC_TAR;
    if (at(b, got, 0, "070707", 6) || at(b, got, 0, "070701", 6) || at(b, got, 0, "070702", 6) ||
        at(b, got, 0, "\xC7\x71", 2) || at(b, got, 0, "\x71\xC7", 2))
        return ARC_CPIO;
    // A compressed stream (gzip, bzip2, xz, zstd, lzip, lzma, compress, lz4)
    // is a tar when the platform finds an archive in it.
    if (at(b, got, 0, "\x1F\x8B", 2) || at(b, got, 0, "BZh", 3) || at(b, got, 0, "\xFD" "7zXZ\0", 6) ||
        at(b, got, 0, "\x28\xB5\x2F\xFD", 4) || at(b, got, 0, "LZIP", 4) || at(b, got, 0, "\x5D\0\0", 3) ||
        at(b, got, 0, "\x1F\x9D", 2) || at(b, got, 0, "\x04\x22\x4D\x18", 4)) {
        return holds_archive() ? ARC_TAR : ARC_NONE;
    }
    unsigned char iso[5];
    if (read(ISO_DESCRIPTOR, iso, sizeof iso) == sizeof iso && std::memcmp(iso, "CD001", 5) == 0) return ARC_ISO;
    return ARC_NONE;
}

const char* unreadable_kind(const ReadAt& read) {
    unsigned char b[PROBE];
    std::size_t got = read(0, b, sizeof b);
    // ARJ: 60 EA and a basic header of at most 2600 bytes.
    if (got >= 4 && b[0] == 0x60 && b[1] == 0xEA && (b[2] | b[3] << 8) > 0 && (b[2] | b[3] << 8) <= 2600) return "ARJ";
    if (at(b, got, 7, "**ACE**", 7)) return "ACE";
    if (at(b, got, 0, "ZOO ", 4) && at(b, got, 20, "\xDC\xA7\xC4\xFD", 4)) return "ZOO";
    if (at(b, got, 0, "SIT!", 4) || at(b, got, 0, "StuffIt (c)1997", 15)) return "StuffIt";
    if (at(b, got, 0, "hsqs", 4) || at(b, got, 0, "sqsh", 4)) return "SquashFS";
    if (at(b, got, 0, "!<arch>\n", 8)) return "ar";
    return nullptr;
}

int kind_by_ext(const char* path, bool platform) {
    const char* ext = extension(path);
    if (!ext) return ARC_NONE;
    if (sj_sameupper(ext, ".LZH") || sj_sameupper(ext, ".LZS")) return ARC_LZH;
    if (sj_sameupper(ext, ".ARC")) return ARC_PAK;
    if (sj_sameupper(ext, ".ZIP")) return ARC_ZIP;
    if (platform) return platformext(path, ext);
    return ARC_NONE;
}

int kind_by_sfx(const char* path, const ReadAt& read) {
    const char* ext = extension(path);
    if (!ext || !sj_sameupper(ext, ".EXE")) return ARC_NONE;
    unsigned char buf[SFX_PROBE];
    if (read(0, buf, sizeof buf) < SFX_PROBE) return ARC_NONE;
    return std::memcmp(buf + SFX_SIGNATURE, SFX_TEXT, sizeof SFX_TEXT - 1) == 0 ? ARC_SFX : ARC_NONE;
}
