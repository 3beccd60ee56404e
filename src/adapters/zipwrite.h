// Writing a changed ZIP archive: the members kept are copied byte for byte
// (local header, data and descriptor), a new member is deflated from its
// file as it is read, and the central directory is written anew from the
// kept records, so that every stored name keeps its bytes, flags and host.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace adapt {

// A member to write from a file.
struct ZipAdd {
    std::string file;  // the host file its bytes are read from
    std::string raw;   // the stored name's bytes
    uint16_t madeby = 0, flags = 0, iattr = 0;
    uint32_t eattr = 0;
    std::string extra;  // the extra field, the same in both headers
    time_t mtime = 0;
    bool stored = false;  // its bytes as they are (method 0), not deflated
};

// One member of the archive written, in order: a kept one (its central
// record's bytes, `offset` where it lies) or a new one.
struct ZipSlot {
    bool isnew = false;
    uint64_t offset = 0;
    std::string cd;
    ZipAdd add;
};

// The archive as read: where each member's local header lies (those left
// out too: they end the one before), where the central directory begins,
// and the comment of its end record.
struct ZipLayout {
    std::vector<uint64_t> offsets;
    uint64_t cdat = 0;
    std::string comment;
};

// Writes `dest` (a new file of `mode`) from `archive` ("" for none): what
// lies before the first member, then the slots, the central directory and
// the end record. False, said, when it cannot (a member that overlaps
// another or lies where no local header is, sizes past what a ZIP without
// ZIP64 records holds, a file that cannot be read, a full disk); the
// message names `target`, the archive that `dest` is to become.
bool zipwrite(const std::string& archive, const ZipLayout& layout, const std::vector<ZipSlot>& slots,
              const std::string& dest, mode_t mode, const std::string& target);

// A time as DOS packed date (high half) and time (low half), local time,
// rounded up to the even second as DOS keeps it; 1980-01-01 at the least.
uint32_t zipdostime(time_t t);

}  // namespace adapt
