#include "detect.h"

#include <cstring>
#include <string>

#include "../text/sjis.h"
#include "kinds.h"

namespace {

// The extension: from the last "." of the whole path (directory names
// included) to the end, found character by character; null when none.
const char* extension(const char* path) { return sj_strrpbrk(path, "."); }

// The start of an executable as the signature test reads it.
constexpr std::size_t SFX_PROBE = 128;
constexpr std::size_t SFX_SIGNATURE = 36;  // "LHA's SFX " at bytes 36 to 45
constexpr char SFX_TEXT[] = "LHA's SFX ";

// Whether the name ends in the extension `want` (".TAR.GZ" for a double
// one): its last part is the extension itself, compared as a whole, and
// the parts before it end the path before that; "." is never the second
// byte of a double-byte character, so that ending is found byte by byte.
bool hasext(const char* path, const char* ext, const char* want) {
    const char* last = std::strrchr(want, '.');
    if (!sj_sameupper(ext, last)) return false;
    std::size_t before = static_cast<std::size_t>(last - want);
    if (!before) return true;
    std::size_t n = std::strlen(path), e = std::strlen(ext);
    return n - e >= before && sj_sameupper(std::string(path + n - e - before, before).c_str(),
                                           std::string(want, before).c_str());
}

constexpr std::size_t PROBE = 512;

}  // namespace

int kind_by_content(const ReadAt& read, const std::function<bool()>& holds_archive) {
    unsigned char b[PROBE];
    std::size_t got = read(0, b, sizeof b);
    if (!got) return ARC_NONE;
    const Probe p{b, got, read, &holds_archive};
    for (std::size_t i = 0; i < ARCKINDCOUNT; ++i) {
        const ArcKind& k = ARCKINDS[i];
        if (!k.signature || !listable(k)) continue;
        SigResult r = k.signature(p);
        if (r == SIG_YES) return k.arctype;
        if (r == SIG_NOTARCHIVE) return ARC_NONE;
    }
    return ARC_NONE;
}

bool compressed_stream(const ReadAt& read) {
    unsigned char b[8];
    return compressed_magic(b, read(0, b, sizeof b));
}

const char* unreadable_kind(const ReadAt& read) {
    unsigned char b[PROBE];
    std::size_t got = read(0, b, sizeof b);
    const Probe p{b, got, read, nullptr};
    for (std::size_t i = 0; i < ARCKINDCOUNT; ++i) {
        const ArcKind& k = ARCKINDS[i];
        if (k.signature && !listable(k) && k.signature(p) == SIG_YES) return k.name;
    }
    return nullptr;
}

int kind_by_ext(const char* path, bool platform) {
    const char* ext = extension(path);
    if (!ext) return ARC_NONE;
    for (std::size_t i = 0; i < ARCKINDCOUNT; ++i) {
        const ArcKind& k = ARCKINDS[i];
        if (!k.exts || (k.readonly && !platform)) continue;
        for (const char* const* x = k.exts; *x; ++x)
            if (hasext(path, ext, *x)) return k.arctype;
    }
    return ARC_NONE;
}

int kind_by_sfx(const char* path, const ReadAt& read) {
    const char* ext = extension(path);
    if (!ext || !sj_sameupper(ext, ".EXE")) return ARC_NONE;
    unsigned char buf[SFX_PROBE];
    if (read(0, buf, sizeof buf) < SFX_PROBE) return ARC_NONE;
    return std::memcmp(buf + SFX_SIGNATURE, SFX_TEXT, sizeof SFX_TEXT - 1) == 0 ? ARC_SFX : ARC_NONE;
}
