// The ARC/PAK lister: walks the member headers, skipping each member's
// packed data, up to the end mark.
#include <cstring>

#include "arcmember.h"
#include "listers.h"
#include "../text/sjis.h"

namespace {

// Member header, offsets from its first byte; every method byte but 0 is
// read with this one layout:
//
//    0   1  marker 0x1A
//    1   1  method; 0 is the end mark
//    2  13  file name, NUL-padded
//   15   4  packed size: data bytes after the header
//   19   2  DOS packed date
//   21   2  DOS packed time
//   23   2  CRC-16
//   25   4  uncompressed size
//   29      the member's data
constexpr std::size_t A_MARK = 0, A_METHOD = 1, A_NAME = 2, A_NAMELEN = 13, A_PACKED = 15, A_DATE = 19,
                      A_TIME = 21, A_ORIGSIZE = 25, A_HEADER = 29;
constexpr unsigned char ARCMARK = 0x1A;

}  // namespace

bool pak_list(ByteSource& src, MemberSink& sink) {
    unsigned char h[A_HEADER];
    uint64_t pos = 0;
    for (;;) {
        std::size_t got = src.readat(pos, h, A_HEADER);
        if (got <= A_MARK || h[A_MARK] != ARCMARK) return false;
        if (got <= A_METHOD || h[A_METHOD] == 0) return false;
        if (got < A_HEADER) return false;
        if (!sink.room()) return true;
        // The name field cut at its 13 bytes.
        char name[A_NAMELEN + 1];
        std::size_t n = textlen(h + A_NAME, A_NAMELEN);
        std::memcpy(name, h + A_NAME, n);
        name[n] = 0;
        ListedMember e;
        e.time = le16(h + A_TIME);
        e.date = le16(h + A_DATE);
        e.size = le32(h + A_ORIGSIZE);
        e.shown = nameinpath(name);
        e.whole = name;
        e.wholelen = n;
        e.method = arc_method_name(h[A_METHOD]);
        sink.take(e);
        pos += A_HEADER + static_cast<uint64_t>(le32(h + A_PACKED));
    }
}
