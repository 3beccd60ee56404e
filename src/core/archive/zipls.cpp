// The ZIP lister: steps over the local headers to the central directory
// and lists its records. A ZIP whose local headers leave the sizes to data
// descriptors (written as a stream) or that has data in front loses its
// way among the local headers; when that walk lists nothing, the central
// directory is found through the end record instead.
#include <cstring>
#include <string>
#include <vector>

#include "arcmember.h"
#include "archive.h"
#include "../cp932.h"
#include "../filelist/files.h"
#include "zipname.h"

namespace {

// Local file header, walked over only:
//
//    0   4  signature "PK" 3 4
//    4  14  version, flags, method, time, date, CRC-32
//   18   4  compressed size
//   22   4  uncompressed size
//   26   2  file name length
//   28   2  extra field length
//   30      file name, extra field, compressed data
constexpr std::size_t L_COMPSIZE = 18, L_NAMELEN = 26, L_EXTRALEN = 28, L_HEADER = 30;
constexpr unsigned char LOCALSIG[4] = {'P', 'K', 3, 4};

// Central directory file header, one per member:
//
//    0   4  signature "PK" 1 2
//    4   2  version made by: the upper byte is the host system
//    6   2  version needed to extract
//    8   2  flags: bit 11, the name is UTF-8
//   10   2  method
//   12   2  DOS packed time
//   14   2  DOS packed date
//   16   4  CRC-32
//   20   4  compressed size
//   24   4  uncompressed size
//   28   2  file name length n
//   30   2  extra field length
//   32   2  file comment length
//   34   2  disk number start
//   36   2  internal attributes
//   38   4  external attributes: the lowest byte is the DOS attribute
//   42   4  offset of the local header
//   46   n  file name, then the extra field and the comment
constexpr std::size_t C_MADEBY = 4, C_FLAGS = 8, C_TIME = 12, C_DATE = 14, C_ORIGSIZE = 24, C_NAMELEN = 28, C_EXTRALEN = 30,
                      C_COMMENTLEN = 32, C_EXTATTR = 38, C_HEADER = 46;
constexpr unsigned char CENTRALSIG[4] = {'P', 'K', 1, 2};

// End of central directory record:
//
//    0   4  signature "PK" 5 6
//    4   2  number of this disk
//    6   2  disk where the central directory starts
//    8   2  records on this disk
//   10   2  records in all
//   12   4  size of the central directory
//   16   4  offset of the central directory
//   20   2  comment length, the comment up to 65535 bytes follows
constexpr std::size_t E_CDSIZE = 12, E_CDOFFSET = 16, E_RECORD = 22;
constexpr std::size_t E_SEARCH = E_RECORD + 65535;  // the record and the longest comment
constexpr unsigned char ENDSIG[4] = {'P', 'K', 5, 6};

bool centralat(ByteSource& src, uint64_t pos) {
    unsigned char sig[4];
    return src.readat(pos, sig, 4) == 4 && std::memcmp(sig, CENTRALSIG, 4) == 0;
}

// Lists the central directory records from pos on.
int listcentral(uint32_t* filesnum, uint32_t* filessize, ByteSource& src, uint64_t pos, std::size_t& slot) {
    unsigned char h[C_HEADER];
    // Names of any length are listed: `dir` and `name` are cut to their
    // fields, the whole stored path is kept.
    std::string stored, sj, u8;
    const uint32_t limit = tablelimit();
    for (;;) {
        std::size_t got = src.readat(pos, h, C_HEADER);
        // The signature is compared byte by byte: the end record "PK" 5 6
        // stops the walk here.
        std::size_t sigok = 0;
        while (sigok < 4 && sigok < got && h[sigok] == CENTRALSIG[sigok]) ++sigok;
        if (sigok < 4) return 0;
        if (got < C_HEADER) return 0;
        if (*filesnum >= limit || slot >= limit) return 1;
        std::size_t n = le16(h + C_NAMELEN), x = le16(h + C_EXTRALEN);
        // The name and the extra field after it, in one read; a short
        // extra field only loses what it would have said of the name.
        stored.resize(n + x);
        std::size_t have = src.readat(pos + C_HEADER, &stored[0], n + x);
        if (have < n) return 0;
        ZipNameFields f;
        f.madeby = le16(h + C_MADEBY);
        f.flags = le16(h + C_FLAGS);
        f.name = stored.data();
        f.n = n;
        f.extra = reinterpret_cast<const unsigned char*>(stored.data() + n);
        f.extralen = have - n;
        // A name read as UTF-8 is shown in Shift_JIS, with private codes
        // for what CP932 lacks; the archivers get the stored bytes.
        bool utf8 = zipname_utf8(f, u8);
        stored.resize(textlen(stored.data(), n));
        const std::string& text =
            utf8 ? (sj = utf8_to_sj(u8.substr(0, textlen(u8.data(), u8.size())), true)) : stored;
        char dir[22] = "";
        getdir(text.c_str(), dir);
        const char* shown = nameinpath(text.c_str());
        uint32_t size = le32(h + C_ORIGSIZE);
        putmember(tableslot(slot++), le16(h + C_TIME), le16(h + C_DATE), h[C_EXTATTR], size, shown, dir,
                  stored.data(), stored.size());
        if (utf8) filetable[slot - 1].text = text;
        ++*filesnum;
        // A directory record (a name ending in "/") adds nothing to the total.
        if (*shown) *filessize += size;
        pos += C_HEADER + n + x + le16(h + C_COMMENTLEN);
    }
}

// The central directory as the end record gives it: at the offset stored
// there, else (data in front of the archive) right before the record.
bool findcentral(ByteSource& src, uint64_t& cd) {
    uint64_t size = src.size();
    std::size_t tail = size < E_SEARCH ? static_cast<std::size_t>(size) : E_SEARCH;
    if (tail < E_RECORD) return false;
    uint64_t base = size - tail;
    std::vector<unsigned char> buf(tail);
    if (src.readat(base, buf.data(), tail) < tail) return false;
    for (std::size_t i = tail - E_RECORD + 1; i-- > 0;) {
        if (std::memcmp(buf.data() + i, ENDSIG, 4) != 0) continue;
        uint64_t at = base + i;
        uint64_t offset = le32(buf.data() + i + E_CDOFFSET);
        uint64_t cdsize = le32(buf.data() + i + E_CDSIZE);
        if (centralat(src, offset)) {
            cd = offset;
            return true;
        }
        if (cdsize <= at && centralat(src, at - cdsize)) {
            cd = at - cdsize;
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace

int zipls(uint32_t* filesnum, uint32_t* filessize, ByteSource& src) {
    unsigned char h[L_HEADER];
    uint64_t pos = 0;
    std::size_t slot = 0;
    // Over the local headers to the first record that is not one.
    for (;;) {
        if (src.readat(pos, h, L_HEADER) < L_HEADER) {
            pos = UINT64_MAX;  // no central directory along this way
            break;
        }
        if (std::memcmp(h, LOCALSIG, 4) != 0) break;
        pos += L_HEADER + static_cast<uint64_t>(le32(h + L_COMPSIZE)) + le16(h + L_NAMELEN) + le16(h + L_EXTRALEN);
    }
    int r = pos == UINT64_MAX ? 0 : listcentral(filesnum, filessize, src, pos, slot);
    if (slot == 0) {
        uint64_t cd;
        if (findcentral(src, cd)) r = listcentral(filesnum, filessize, src, cd, slot);
    }
    return r;
}

int zipls(uint32_t* filesnum, uint32_t* filessize, const char* path) {
    DosFileSource src(path);
    if (!src.ok()) return 0;
    return zipls(filesnum, filessize, src);
}
