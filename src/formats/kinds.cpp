// The table of archive kinds.
#include "kinds.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "arcmember.h"
#include "listers.h"
#include "lzhwalk.h"

const char TOOL_LHA[] = "LHA ";
const char TOOL_PKUNPAK[] = "PKUNPAK ";
const char TOOL_PAK[] = "PAK ";
const char TOOL_PKZIP[] = "PKZIP ";
const char TOOL_PKUNZIP[] = "PKUNZIP ";
const char TOOL_VIEWER[] = "KEPO ";
const char TOOL_UNPACK[] = "UNPACK ";

bool compressed_magic(const unsigned char* b, std::size_t got) {
    auto at = [b, got](const char* sig, std::size_t n) { return got >= n && std::memcmp(b, sig, n) == 0; };
    return at("\x1F\x8B", 2) || at("BZh", 3) || at("\xFD" "7zXZ\0", 6) || at("\x28\xB5\x2F\xFD", 4) ||
           at("LZIP", 4) || at("\x5D\0\0", 3) || at("\x1F\x9D", 2) || at("\x04\x22\x4D\x18", 4);
}

namespace {

const char* const A = AT_ARCHIVE;
const char* const O = AT_OUTDIR;
const char* const N = AT_NAMES;

bool at(const Probe& p, std::size_t off, const char* sig, std::size_t n) {
    return p.got >= off + n && std::memcmp(p.bytes + off, sig, n) == 0;
}

SigResult yes(bool b) { return b ? SIG_YES : SIG_NO; }

constexpr std::size_t TAR_MAGIC = 257;       // "ustar" in a POSIX or GNU tar header
constexpr uint64_t ISO_DESCRIPTOR = 0x8001;  // "CD001" in the first volume descriptor

SigResult sig7z(const Probe& p) { return yes(at(p, 0, "7z\xBC\xAF\x27\x1C", 6)); }
SigResult sigrar(const Probe& p) { return yes(at(p, 0, "Rar!\x1A\x07", 6)); }
SigResult sigcab(const Probe& p) { return yes(at(p, 0, "MSCF\0\0\0\0", 8)); }

SigResult sigtar(const Probe& p) {
    if (at(p, TAR_MAGIC, "ustar", 5)) return SIG_YES;
    // A compressed stream is a tar when the platform finds an archive in
    // it, else no archive.
    if (compressed_magic(p.bytes, p.got)) return p.holds_archive && (*p.holds_archive)() ? SIG_YES : SIG_NOTARCHIVE;
    return SIG_NO;
}

SigResult sigcpio(const Probe& p) {
    return yes(at(p, 0, "070707", 6) || at(p, 0, "070701", 6) || at(p, 0, "070702", 6) || at(p, 0, "\xC7\x71", 2) ||
               at(p, 0, "\x71\xC7", 2));
}

SigResult sigiso(const Probe& p) {
    unsigned char iso[5];
    return yes(p.read(ISO_DESCRIPTOR, iso, sizeof iso) == sizeof iso && std::memcmp(iso, "CD001", 5) == 0);
}

// The probe as a byte source: its bytes, and more of the file past them.
class ProbeSource : public ByteSource {
public:
    explicit ProbeSource(const Probe& p) : p_(p) {}
    std::size_t readat(uint64_t off, void* buf, std::size_t n) override {
        if (off + n <= p_.got) {
            std::memcpy(buf, p_.bytes + off, n);
            return n;
        }
        return p_.read(off, buf, n);
    }
    uint64_t size() override {
        // Found by halving: the reader says only how many bytes it gave.
        if (!size_) {
            uint64_t lo = p_.got, hi = uint64_t(1) << 62;
            unsigned char b;
            while (lo < hi) {
                uint64_t mid = lo + (hi - lo) / 2;
                if (p_.read(mid, &b, 1) == 1) lo = mid + 1;
                else hi = mid;
            }
            size_ = lo;
        }
        return size_;
    }

private:
    const Probe& p_;
    uint64_t size_ = 0;
};

// Where the first LZH member header is: at the start (an archive), past an
// executable's code (a self-extractor of any maker whose header walk finds
// members), or UINT64_MAX for none.
uint64_t lzhstart(const Probe& p) {
    if (p.got < 22) return UINT64_MAX;
    ProbeSource src(p);
    if (p.bytes[2] == '-' && p.bytes[6] == '-') return lzh_header_at(src, 0) ? 0 : UINT64_MAX;
    // An MS-DOS or Windows program ("MZ"), an Atari one (0x601A).
    if (!at(p, 0, "MZ", 2) && !at(p, 0, "\x60\x1A", 2)) return UINT64_MAX;
    uint64_t first = UINT64_MAX;
    lzh_walk(
        src,
        [&](const LzhHeader& h) {
            first = h.start;
            return false;
        },
        true, true);
    return first != UINT64_MAX && lzh_header_at(src, first) ? first : UINT64_MAX;
}
SigResult siglzh(const Probe& p) { return yes(lzhstart(p) == 0); }
SigResult sigsfx(const Probe& p) {
    uint64_t first = lzhstart(p);
    return yes(first != 0 && first != UINT64_MAX);
}

// ZIP: a local header, or the end record of an empty archive, first; a
// spanned archive's mark before its first local header; or, behind a
// program's code (a self-extracting ZIP), the end record at the end, its
// comment running exactly to the end of the file.
constexpr std::size_t ZIP_END = 22, ZIP_COMMENTLEN = 20, ZIP_MAXCOMMENT = 65535;
SigResult sigzip(const Probe& p) {
    if (at(p, 0, "PK\3\4", 4) || at(p, 0, "PK\5\6", 4) || (at(p, 0, "PK\7\10", 4) && at(p, 4, "PK\3\4", 4)))
        return SIG_YES;
    if (!at(p, 0, "MZ", 2)) return SIG_NO;
    ProbeSource src(p);
    uint64_t size = src.size();
    if (size < ZIP_END) return SIG_NO;
    std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(size, ZIP_END + ZIP_MAXCOMMENT));
    std::vector<unsigned char> tail(n);
    if (src.readat(size - n, tail.data(), n) != n) return SIG_NO;
    for (std::size_t k = n - ZIP_END + 1; k-- > 0;)
        if (std::memcmp(tail.data() + k, "PK\5\6", 4) == 0 &&
            k + ZIP_END + le16(tail.data() + k + ZIP_COMMENTLEN) == n)
            return SIG_YES;
    return SIG_NO;
}

// ARC: 0x1A, a method of 1 to 11, a name of 1 to 12 printable bytes ended
// by a 0 in its 13-byte field.
SigResult sigarc(const Probe& p) {
    const unsigned char* b = p.bytes;
    if (p.got < 29 || b[0] != 0x1A || b[1] < 1 || b[1] > 11) return SIG_NO;
    std::size_t n = 0;
    while (n < 13 && b[2 + n]) {
        if (b[2 + n] < 0x21 || b[2 + n] == 0x7F) return SIG_NO;
        ++n;
    }
    return yes(n >= 1 && n <= 12);
}

bool lzh(ByteSource& src, MemberSink& sink, bool sizes64) { return lzh_list(src, sink, sizes64); }
bool pak(ByteSource& src, MemberSink& sink, bool) { return pak_list(src, sink); }
bool zip(ByteSource& src, MemberSink& sink, bool sizes64) { return zip_list(src, sink, sizes64); }

// ARJ: 60 EA and a basic header of at most 2600 bytes.
SigResult sigarj(const Probe& p) {
    const unsigned char* b = p.bytes;
    return yes(p.got >= 4 && b[0] == 0x60 && b[1] == 0xEA && (b[2] | b[3] << 8) > 0 && (b[2] | b[3] << 8) <= 2600);
}
SigResult sigace(const Probe& p) { return yes(at(p, 7, "**ACE**", 7)); }
SigResult sigzoo(const Probe& p) { return yes(at(p, 0, "ZOO ", 4) && at(p, 20, "\xDC\xA7\xC4\xFD", 4)); }
SigResult sigsit(const Probe& p) { return yes(at(p, 0, "SIT!", 4) || at(p, 0, "StuffIt (c)1997", 15)); }
SigResult sigsquash(const Probe& p) { return yes(at(p, 0, "hsqs", 4) || at(p, 0, "sqsh", 4)); }
SigResult sigar(const Probe& p) { return yes(at(p, 0, "!<arch>\n", 8)); }

const char* const LZHEXTS[] = {".LZH", ".LZS", nullptr};
const char* const ARCEXTS[] = {".ARC", nullptr};
const char* const ZIPEXTS[] = {".ZIP", nullptr};
// A compressed tar is named by its own extension (.tgz) or by ".tar" and
// the compressor's (".tar.gz").
const char* const TAREXTS[] = {".TAR",    ".TGZ",     ".TAZ",     ".TBZ",    ".TBZ2",   ".TB2",     ".TXZ",
                               ".TZST",   ".TZS",     ".TLZ",     ".TAR.GZ", ".TAR.BZ2", ".TAR.XZ", ".TAR.ZST",
                               ".TAR.LZ", ".TAR.LZMA", ".TAR.Z", ".TAR.LZ4", nullptr};
const char* const SEVENZEXTS[] = {".7Z", nullptr};
const char* const RAREXTS[] = {".RAR", nullptr};
const char* const CABEXTS[] = {".CAB", nullptr};
const char* const ISOEXTS[] = {".ISO", nullptr};
const char* const CPIOEXTS[] = {".CPIO", nullptr};

// The command lines every LHA kind shares.
const ArcLine LHA_LIST{TOOL_LHA, {"l", A}};
const ArcLine LHA_E{TOOL_LHA, {"e", "-r2p1", A, O, N}};
const ArcLine LHA_X{TOOL_LHA, {"x", "-r2p1", A, O, N}};
const ArcLine LHA_D{TOOL_LHA, {"d", "-m1r2p1", A, " ", N}};
const MemberLine LHA_GET{TOOL_LHA, {"e", "-r2p1"}};
const MemberLine LHA_STORE{TOOL_LHA, {"m", "-a1m1"}};
// And every kind the platform reads.
const ArcLine UNPACK_LIST{TOOL_UNPACK, {"l", A}};
const ArcLine UNPACK_E{TOOL_UNPACK, {"e", A, O, N}};
const ArcLine UNPACK_X{TOOL_UNPACK, {"x", A, O, N}};
const MemberLine UNPACK_GET{TOOL_UNPACK, {"e"}};

}  // namespace

// archiver, arctype, name, option letter, in the archiver key's cycle,
// read-only, extensions, signature, lister, listed by the platform; list,
// E, X, D; one member out, one stored back, with its path; packing: form,
// only with more commands, LHA option word; the viewer.
const ArcKind ARCKINDS[] = {
    {0, ARC_LZH, "LHA", 'L', true, false, LZHEXTS, siglzh, lzh, false,
     LHA_LIST, LHA_E, LHA_X, LHA_D, LHA_GET, LHA_STORE, true, PACK_LHA, false, "", true},
    {1, ARC_NONE, "LHarc", 'A', true, false, nullptr, nullptr, nullptr, false,
     LHA_LIST, LHA_E, LHA_X, LHA_D, LHA_GET, LHA_STORE, true, PACK_LHA, false, "-o", true},
    {2, ARC_PAK, "PKPAK", 'P', true, false, ARCEXTS, sigarc, pak, false,
     {TOOL_PKUNPAK, {"-v", A}}, {TOOL_PKUNPAK, {"-n", A, O, N}}, {TOOL_PKUNPAK, {"-n", A, O, N}},
     {TOOL_PAK, {"d", A, N}}, {TOOL_PKUNPAK, {"-n"}}, {TOOL_PAK, {"-u", "/m /s"}}, false, PACK_PAK, true, "", false},
    {3, ARC_ZIP, "PKZIP", 'Z', true, false, ZIPEXTS, sigzip, zip, false,
     {TOOL_PKUNZIP, {"-v", A}}, {TOOL_PKUNZIP, {"-n", A, "", O, N}}, {TOOL_PKUNZIP, {"-n", A, "-d", O, N}},
     {TOOL_PKZIP, {A, "-d", N}}, {TOOL_PKUNZIP, {"-n"}}, {TOOL_PKZIP, {"-mu"}}, true, PACK_PKZIP, true, "", false},
    {4, ARC_NONE, "PAK", 0, true, false, nullptr, nullptr, nullptr, false,
     {}, {}, {}, {}, {}, {}, false, PACK_PAK, true, "", false},
    {10, ARC_SFX, "LHA", 0, false, false, nullptr, sigsfx, lzh, false,
     LHA_LIST, LHA_E, LHA_X, LHA_D, LHA_GET, LHA_STORE, true, PACK_NONE, false, "", true},
    // Read through the platform, in the order their first bytes are tried.
    {ARC_7Z, ARC_7Z, "7-Zip", 0, false, true, SEVENZEXTS, sig7z, nullptr, true,
     UNPACK_LIST, UNPACK_E, UNPACK_X, {}, UNPACK_GET, {}, false, PACK_NONE, false, "", false},
    {ARC_RAR, ARC_RAR, "RAR", 0, false, true, RAREXTS, sigrar, nullptr, true,
     UNPACK_LIST, UNPACK_E, UNPACK_X, {}, UNPACK_GET, {}, false, PACK_NONE, false, "", false},
    {ARC_CAB, ARC_CAB, "CAB", 0, false, true, CABEXTS, sigcab, nullptr, true,
     UNPACK_LIST, UNPACK_E, UNPACK_X, {}, UNPACK_GET, {}, false, PACK_NONE, false, "", false},
    {ARC_TAR, ARC_TAR, "TAR", 0, false, true, TAREXTS, sigtar, nullptr, true,
     UNPACK_LIST, UNPACK_E, UNPACK_X, {}, UNPACK_GET, {}, false, PACK_NONE, false, "", false},
    {ARC_CPIO, ARC_CPIO, "CPIO", 0, false, true, CPIOEXTS, sigcpio, nullptr, true,
     UNPACK_LIST, UNPACK_E, UNPACK_X, {}, UNPACK_GET, {}, false, PACK_NONE, false, "", false},
    {ARC_ISO, ARC_ISO, "ISO", 0, false, true, ISOEXTS, sigiso, nullptr, true,
     UNPACK_LIST, UNPACK_E, UNPACK_X, {}, UNPACK_GET, {}, false, PACK_NONE, false, "", false},
    // Known by their first bytes, read by nothing here.
    {-1, ARC_NONE, "ARJ", 0, false, true, nullptr, sigarj, nullptr, false,
     {}, {}, {}, {}, {}, {}, false, PACK_NONE, false, "", false},
    {-1, ARC_NONE, "ACE", 0, false, true, nullptr, sigace, nullptr, false,
     {}, {}, {}, {}, {}, {}, false, PACK_NONE, false, "", false},
    {-1, ARC_NONE, "ZOO", 0, false, true, nullptr, sigzoo, nullptr, false,
     {}, {}, {}, {}, {}, {}, false, PACK_NONE, false, "", false},
    {-1, ARC_NONE, "StuffIt", 0, false, true, nullptr, sigsit, nullptr, false,
     {}, {}, {}, {}, {}, {}, false, PACK_NONE, false, "", false},
    {-1, ARC_NONE, "SquashFS", 0, false, true, nullptr, sigsquash, nullptr, false,
     {}, {}, {}, {}, {}, {}, false, PACK_NONE, false, "", false},
    {-1, ARC_NONE, "ar", 0, false, true, nullptr, sigar, nullptr, false,
     {}, {}, {}, {}, {}, {}, false, PACK_NONE, false, "", false},
};
const std::size_t ARCKINDCOUNT = sizeof ARCKINDS / sizeof ARCKINDS[0];

const ArcKind* kindof(int archiver) {
    if (archiver < 0) return nullptr;
    for (const ArcKind& k : ARCKINDS)
        if (k.archiver == archiver) return &k;
    return nullptr;
}

const ArcKind* kindbytype(int arctype) {
    if (arctype == ARC_NONE) return nullptr;
    for (const ArcKind& k : ARCKINDS)
        if (k.arctype == arctype) return &k;
    return nullptr;
}

int compressedfilekind() { return ARC_TAR; }

int nextarchiver(int archiver) {
    // The next row of the cycle after this kind's, round to the first.
    std::size_t from = 0;
    for (std::size_t i = 0; i < ARCKINDCOUNT; ++i)
        if (ARCKINDS[i].archiver == archiver) from = i + 1;
    for (std::size_t n = 0; n < ARCKINDCOUNT; ++n) {
        const ArcKind& k = ARCKINDS[(from + n) % ARCKINDCOUNT];
        if (k.cycled) return k.archiver;
    }
    return archiver;
}

int archiverbyletter(uint8_t letter) {
    for (const ArcKind& k : ARCKINDS)
        if (letter && k.optletter == static_cast<char>(letter)) return k.archiver;
    return -1;
}
