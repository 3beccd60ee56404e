// PKUNZIP and PKZIP on Linux: ZIP archives.
//
// libarchive decodes and the files are written here; Info-ZIP's zip deletes
// and stores, with names taken literally (-nw), working on a copy that
// replaces the archive only when zip has finished. The central directory
// is read here too, for the stored names' exact bytes, which zip is given,
// and for what tells how a name reads (UTF-8 or Shift_JIS): the core's
// ZIP lister decides the same way, so a member is written under the name
// the list shows.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../formats/arcmember.h"
#include "../formats/names.h"
#include "../host/sjconv.h"
#include "adapters.h"
#include "common.h"
#include "switches.h"
#include "libarch.h"
#include "zipwrite.h"

namespace adapt {

namespace {

// ---- The central directory ----

struct Record {
    std::string raw;   // the stored name's bytes
    std::string name;  // the name as host text (UTF-8), see readname
    bool unreadable = false;  // neither Shift_JIS nor UTF-8: `name` is `raw`
    uint64_t size = 0, packed = 0, offset = 0;  // Zip64 values where the record has them
    uint16_t time = 0, date = 0, method = 0;
    uint16_t madeby = 0, flags = 0;
    uint32_t external = 0;
    bool known = true;  // the sizes come from a central directory record
    std::string cd;     // the whole central record, for a rewrite
};

// The Zip64 extra field (0x0001) holds, in this order, each of the
// original size, packed size and local header offset whose 32-bit field
// is 0xFFFFFFFF.
void zip64(Record& r, const unsigned char* x, std::size_t n) {
    for (std::size_t i = 0; i + 4 <= n;) {
        uint16_t id = le16(x + i), len = le16(x + i + 2);
        const unsigned char* d = x + i + 4;
        std::size_t end = std::min(n, i + 4 + len), at = 0;
        auto take = [&](uint64_t& v) {
            if (v != 0xFFFFFFFFu) return;
            if (d + at + 8 > x + end) return;
            v = le32(d + at) | static_cast<uint64_t>(le32(d + at + 4)) << 32;
            at += 8;
        };
        if (id == 0x0001) {
            take(r.size);
            take(r.packed);
            take(r.offset);
            return;
        }
        i += 4 + len;
    }
}

// The name a member's stored bytes read as: UTF-8 or Shift_JIS as the core
// decides; a name that reads as neither keeps its stored bytes, so that the
// member is still written (and those bytes come back when the file is
// listed).
void readname(Record& r, const ZipNameFields& f) {
    std::string u8;
    switch (zipname_kind(f, u8)) {
    case NAME_UTF8:
        r.name = u8;
        r.unreadable = !validutf8(u8);
        break;
    case NAME_SJIS: r.name = host::sjis_to_utf8(r.raw); break;
    case NAME_RAW:
        r.name = r.raw;
        r.unreadable = true;
        break;
    }
    // A NUL ends a name on the host.
    std::size_t nul = r.name.find('\0');
    if (nul != std::string::npos) r.name.resize(nul);
}

// The records of the central directory, found through the end record:
// the file's tail is read, then the directory itself. `layout`, when
// given, gets where the members and the directory lie; `shift`, where the
// offsets the records hold lie in the file.
bool central(const std::string& path, std::vector<Record>& out, ZipLayout* layout = nullptr,
             int64_t* shift = nullptr) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 22) {
        ::close(fd);
        return false;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t tailat = size > 22 + 65535 ? size - 22 - 65535 : 0;
    std::string tail(static_cast<std::size_t>(size - tailat), '\0');
    bool ok = pread(fd, &tail[0], tail.size(), static_cast<off_t>(tailat)) == static_cast<ssize_t>(tail.size());
    const unsigned char* t = reinterpret_cast<const unsigned char*>(tail.data());
    std::size_t i = tail.size() - 22 + 1;
    bool found = false;
    while (ok && i-- > 0)
        if (std::memcmp(t + i, "PK\5\6", 4) == 0) {
            found = true;
            break;
        }
    if (!found) {
        ::close(fd);
        return false;
    }
    uint64_t endat = tailat + i;
    uint32_t cdsize = le32(t + i + 12), cdoff = le32(t + i + 16);
    if (layout) {
        std::size_t cl = std::min<std::size_t>(le16(t + i + 20), tail.size() - i - 22);
        layout->comment.assign(tail, i + 22, cl);
    }
    // The directory from `at` to the end record, empty when it is not there.
    std::string cd;
    auto readcd = [&](uint64_t at) {
        cd.assign(static_cast<std::size_t>(endat - at), '\0');
        if (pread(fd, &cd[0], cd.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(cd.size()) || cd.size() < 4 ||
            std::memcmp(cd.data(), "PK\1\2", 4) != 0)
            cd.clear();
    };
    // Data in front of the archive: the directory lies right before the
    // end record.
    uint64_t before = endat - std::min<uint64_t>(cdsize, endat);
    uint64_t at = static_cast<uint64_t>(cdoff) + cdsize <= endat ? cdoff : before;
    readcd(at);
    if (cd.empty() && at != before) {
        at = before;
        readcd(before);
    }
    if (shift) *shift = static_cast<int64_t>(at) - static_cast<int64_t>(cdoff);
    ::close(fd);
    if (layout) layout->cdat = cd.empty() ? endat : at;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(cd.data());
    std::size_t n = cd.size(), p = 0;
    while (p + 46 <= n && std::memcmp(b + p, "PK\1\2", 4) == 0) {
        Record r;
        ZipNameFields f;
        r.madeby = f.madeby = le16(b + p + 4);
        r.flags = f.flags = le16(b + p + 8);
        r.external = le32(b + p + 38);
        r.method = le16(b + p + 10);
        r.time = le16(b + p + 12);
        r.date = le16(b + p + 14);
        r.packed = le32(b + p + 20);
        r.size = le32(b + p + 24);
        r.offset = le32(b + p + 42);
        std::size_t nl = le16(b + p + 28), xl = le16(b + p + 30), cl = le16(b + p + 32);
        if (p + 46 + nl > n) break;
        r.raw.assign(reinterpret_cast<const char*>(b + p + 46), nl);
        f.name = r.raw.data();
        f.n = nl;
        f.extra = b + p + 46 + nl;
        f.extralen = std::min(xl, n - p - 46 - nl);
        zip64(r, f.extra, f.extralen);
        readname(r, f);
        r.cd.assign(reinterpret_cast<const char*>(b + p), std::min(n - p, 46 + nl + xl + cl));
        if (layout) layout->offsets.push_back(r.offset);
        out.push_back(r);
        p += 46 + nl + xl + cl;
    }
    return true;
}

// True when two members' local headers and data share bytes: the form
// of the known ZIP bombs, whose many members inflate one piece of data.
bool overlapping(const std::string& path, const std::vector<Record>& recs, int64_t shift) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const Record& r : recs) {
        uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(r.offset) + shift);
        unsigned char h[30];
        uint64_t len = 30 + r.raw.size();
        if (pread(fd, h, sizeof h, static_cast<off_t>(at)) == static_cast<ssize_t>(sizeof h) &&
            std::memcmp(h, "PK\3\4", 4) == 0)
            len = 30 + static_cast<uint64_t>(le16(h + 26)) + le16(h + 28);
        spans.emplace_back(at, at + len + r.packed);
    }
    ::close(fd);
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) return true;
    return false;
}

// ---- Names ----

// A response-file line is the member's stored bytes (or, from elsewhere,
// its name in Shift_JIS); a command-line name is its host name.
bool matches(const Wanted& w, const Record& r) {
    if (w.fromresp) return w.text == r.raw || slashed(host::sjis_to_utf8(w.text)) == slashed(r.name);
    return slashed(w.text) == slashed(r.name);
}

// ---- Reading with libarchive ----

// The members as libarchive reads them, each with its central directory
// record. libarchive gives a name without the UTF-8 flag as its stored
// bytes (no header charset is set) and a flagged one when it is valid
// UTF-8; it visits the members in the order of their local headers, which
// finds the record of a member whose name it cannot give.
class Members {
public:
    explicit Members(const std::string& path) : path_(path) {
        central(path, recs_, nullptr, &shift_);
        for (const Record& r : recs_) order_.push_back(&r);
        std::stable_sort(order_.begin(), order_.end(),
                         [](const Record* x, const Record* y) { return x->offset < y->offset; });
        used_.assign(order_.size(), false);
        a_ = archive_read_new();
        archive_read_support_format_zip(a_);
        if (archive_read_open_filename(a_, path.c_str(), 1 << 16) != ARCHIVE_OK) {
            say("cannot open " + shown(path) + ": " + errtext(a_));
            archive_read_free(a_);
            a_ = nullptr;
        }
    }
    ~Members() {
        if (a_) archive_read_free(a_);
    }
    Members(const Members&) = delete;
    Members& operator=(const Members&) = delete;
    bool ok() const { return a_ != nullptr; }
    // True when members share bytes (see overlapping).
    bool overlaps() const { return overlapping(path_, recs_, shift_); }
    struct archive* reader() const { return a_; }

    // The next member: 1, with its entry and record; 0 at the end; -1 when
    // the archive cannot be read on (said).
    int next(struct archive_entry*& e, const Record*& rec) {
        int r = archive_read_next_header(a_, &e);
        if (r == ARCHIVE_EOF) return 0;
        if (r < ARCHIVE_WARN) {
            say(shown(path_) + ": " + errtext(a_));
            return -1;
        }
        const char* p = archive_entry_pathname(e);
        rec = p ? byname(p) : byorder();
        if (!rec) {
            // No record of it (the central directory unreadable here): the
            // name is read from what libarchive gives, without the fields.
            own_ = Record();
            own_.raw = p ? p : "";
            ZipNameFields f;
            f.name = own_.raw.data();
            f.n = own_.raw.size();
            readname(own_, f);
            own_.known = false;
            own_.madeby = 0;
            rec = &own_;
        }
        return 1;
    }

private:
    // The first record not yet taken with these stored bytes, from the
    // one after the last taken on; else one whose name reads so (libarchive
    // names a member by its Info-ZIP Unicode Path where it has one).
    const Record* byname(const std::string& raw) {
        for (std::size_t k = 0; k < order_.size(); ++k) {
            std::size_t i = (cursor_ + k) % order_.size();
            if (!used_[i] && order_[i]->raw == raw) return take(i);
        }
        for (std::size_t k = 0; k < order_.size(); ++k) {
            std::size_t i = (cursor_ + k) % order_.size();
            if (!used_[i] && order_[i]->name == raw) return take(i);
        }
        return nullptr;
    }
    // The next record not yet taken, one whose name libarchive cannot
    // give (not UTF-8, or empty) first.
    const Record* byorder() {
        for (std::size_t i = cursor_; i < order_.size(); ++i)
            if (!used_[i] && (order_[i]->raw.empty() || !validutf8(order_[i]->raw))) return take(i);
        for (std::size_t i = cursor_; i < order_.size(); ++i)
            if (!used_[i]) return take(i);
        return nullptr;
    }
    const Record* take(std::size_t i) {
        used_[i] = true;
        cursor_ = i + 1;
        return order_[i];
    }

    std::string path_;
    std::vector<Record> recs_;
    std::vector<const Record*> order_;
    std::vector<bool> used_;
    std::size_t cursor_ = 0;
    int64_t shift_ = 0;
    Record own_;
    struct archive* a_ = nullptr;
};

int extract(const std::string& archive, const std::string& outdir, bool keepdirs, Exists policy,
            const std::vector<Name>& names) {
    std::vector<Wanted> w = wanted(names);
    Members m(archive);
    if (!m.ok()) return 1;
    if (m.overlaps()) fail(shown(archive) + ": members share their data (the form of a ZIP bomb): nothing extracted");
    struct archive* a = m.reader();
    Output out(outdir, policy);
    bool bad = false;
    struct archive_entry* e;
    const Record* rec;
    std::vector<char> buf(1 << 16);
    for (;;) {
        int r = m.next(e, rec);
        if (r == 0) break;
        if (r < 0) {
            bad = true;
            break;
        }
        if (!w.empty()) {
            bool any = false;
            for (Wanted& x : w)
                if (matches(x, *rec)) x.found = any = true;
            if (!any) continue;
        }
        const std::string& name = rec->name;
        bool dropped = false;
        // A name that reads as neither is split as Shift_JIS, the reading
        // it failed: a second byte 0x5C is no separator.
        std::vector<std::string> parts = safeparts(name, rec->unreadable, dropped);
        mode_t type = archive_entry_filetype(e);
        if (type == AE_IFDIR) {
            if (keepdirs && !parts.empty() && !out.mkdirs(parts)) bad = true;
            continue;
        }
        if (type != AE_IFREG) {
            say(shown(name) + ": not a regular file: not extracted");
            bad = true;
            continue;
        }
        if (parts.empty()) {
            say(shown(name) + ": no file name: not extracted");
            bad = true;
            continue;
        }
        if (!keepdirs) parts.erase(parts.begin(), parts.end() - 1);
        else if (dropped) say(shown(name) + ": written as " + out.where(parts) + " (root and \"..\" parts dropped)");
        if (rec->unreadable)
            say(shown(name) + ": the name is neither Shift_JIS nor UTF-8: written under its stored bytes");
        // The size the member declares bounds what is written of it.
        uint64_t declared = rec->known ? rec->size
                            : archive_entry_size_is_set(e) ? static_cast<uint64_t>(archive_entry_size(e))
                                                           : UINT64_MAX;
        // A member that records no time (DOS date 0) keeps the time it is
        // written at.
        bool notime = !archive_entry_mtime_is_set(e) || archive_entry_mtime(e) <= 0 || (rec->known && !rec->date);
        int fd = out.begin(parts, notime ? NOTIME : archive_entry_mtime(e),
                           declared == UINT64_MAX ? 0 : declared);
        if (fd < 0) {
            if (out.failed()) bad = true;
            continue;
        }
        if ((rec->madeby >> 8) == ZIP_HOST_UNIX && (rec->external >> 16 & 0100)) out.executable(true);
        bool good = copydata(a, fd, declared, shown(name), out, parts, buf);
        if (!out.finish(parts, good)) bad = true;
    }
    std::fflush(stdout);
    if (unmatched(w)) bad = true;
    return bad ? 1 : 0;
}

int list(const std::string& archive) {
    std::vector<Record> recs;
    if (!central(archive, recs)) fail("cannot read " + shown(archive) + ": not a ZIP archive");
    static const char* const methods[] = {"Stored", "Shrunk", "Reduce1", "Reduce2", "Reduce3", "Reduce4",
                                          "Implode", "Token",  "Deflate", "Deflat64"};
    print(" %10s  %-8s %10s %5s  %-16s %s\n", "Length", "Method", "Size", "Ratio", "Date", "Name");
    print(" ----------  -------- ---------- -----  ---------------- --------------------\n");
    unsigned long long size = 0, packed = 0;
    for (const Record& r : recs) {
        std::string m = r.method < 10 ? methods[r.method]
                        : r.method == 12 ? "BZip2"
                        : r.method == 14 ? "LZMA"
                        : r.method == 93 ? "Zstd"
                        : r.method == 95 ? "XZ"
                        : r.method == 98 ? "PPMd"
                        : r.method == 99 ? "AES"
                                         : "#" + std::to_string(r.method);
        // A member that grew has a ratio below 0.
        long long ratio = r.size ? 100 - static_cast<long long>(r.packed * 100 / r.size) : 0;
        if (ratio < -99) ratio = -99;
        print(" %10llu  %-8s %10llu %4lld%%  %-16s %s\n", static_cast<unsigned long long>(r.size), m.c_str(),
              static_cast<unsigned long long>(r.packed), ratio,
              r.date ? listtime(dostime(r.date, r.time)).c_str() : "", shown(r.name).c_str());
        size += r.size;
        packed += r.packed;
    }
    print(" ----------  -------- ---------- -----  ---------------- --------------------\n");
    print(" %10llu           %10llu        %zu members\n", size, packed, recs.size());
    return 0;
}

// ---- Changing: the archive written anew here ----

int remove_members(const std::string& archive, const std::vector<Name>& names) {
    if (names.empty()) fail("no member named to delete");
    ArchiveLock lock(archive);
    std::vector<Record> recs;
    ZipLayout layout;
    if (!central(archive, recs, &layout)) fail("cannot read " + shown(archive) + ": not a ZIP archive");
    // Each name takes one member, byte for byte its stored name: the first
    // not taken yet, so that a name given twice takes two copies of a
    // duplicated member and a name given once takes one.
    std::vector<bool> gone(recs.size(), false);
    std::vector<std::string> shownnames;
    bool missing = false;
    for (const Name& n : names) {
        std::string t = n.fromresp ? n.text : offcwd(n.text);
        std::size_t hit = recs.size();
        Wanted x{t, n.fromresp};
        for (std::size_t k = 0; k < recs.size() && hit == recs.size(); ++k)
            if (!gone[k] && (n.fromresp ? recs[k].raw == t : recs[k].name == t)) hit = k;
        // A response-file line may be the name in Shift_JIS, as the list
        // shows it, for a member stored under its UTF-8 bytes.
        for (std::size_t k = 0; k < recs.size() && hit == recs.size(); ++k)
            if (!gone[k] && matches(x, recs[k])) hit = k;
        if (hit == recs.size()) {
            say(shown(n.fromresp ? host::sjis_to_utf8(t) : t) + ": no such member");
            missing = true;
            continue;
        }
        gone[hit] = true;
        shownnames.push_back(recs[hit].name);
    }
    if (shownnames.empty()) return 1;
    std::vector<ZipSlot> slots;
    for (std::size_t k = 0; k < recs.size(); ++k)
        if (!gone[k]) {
            ZipSlot sl;
            sl.offset = recs[k].offset;
            sl.cd = recs[k].cd;
            slots.push_back(sl);
        }
    WorkCopy copy(archive, "a.zip", false);
    if (!zipwrite(archive, layout, slots, copy.path(), copy.mode(), archive) || !copy.commit()) return 1;
    for (const std::string& n : shownnames) print("deleted %s\n", shown(n).c_str());
    std::fflush(stdout);
    return missing ? 1 : 0;
}

// A file named for storing: the host file, the stored bytes of its name,
// and that name as host text.
struct Item {
    std::string file, raw, name;
    struct stat st;
    std::size_t rec = SIZE_MAX;  // the member it replaces
    bool store = true;
};

// Reads n bytes (fewer only at the end); the count, or -1.
ssize_t readfull(int fd, char* p, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::read(fd, p + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

// Which of the files the archive holds byte for byte, each compared with
// the first member under its stored name as both are read: one pass over
// the archive, which ends once every name is met. Only the files not
// stored now (`store` false) are asked about.
std::vector<bool> held(const std::string& archive, const std::vector<Item>& items) {
    std::vector<bool> in(items.size(), false);
    std::map<std::string, std::size_t> left;  // stored name, its item
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].store) left.emplace(items[i].raw, i);
    if (left.empty()) return in;
    Members m(archive);
    if (!m.ok()) return in;
    std::vector<char> buf(1 << 16), mine(1 << 16);
    struct archive_entry* e;
    const Record* rec;
    while (!left.empty() && m.next(e, rec) > 0) {
        auto at = left.find(rec->raw);
        if (at == left.end()) continue;
        std::size_t i = at->second;
        left.erase(at);
        int fd = ::open(items[i].file.c_str(), O_RDONLY | O_CLOEXEC);
        bool same = fd >= 0;
        la_ssize_t k;
        while (same && (k = archive_read_data(m.reader(), buf.data(), buf.size())) > 0)
            same = readfull(fd, mine.data(), static_cast<std::size_t>(k)) == k &&
                   std::memcmp(buf.data(), mine.data(), static_cast<std::size_t>(k)) == 0;
        same = same && k == 0 && readfull(fd, mine.data(), 1) == 0;
        if (fd >= 0) ::close(fd);
        in[i] = same;
    }
    return in;
}

constexpr uint16_t ZIP_EXTRA_TIME = 0x5455;  // the extended timestamp: Unix seconds

// The fields of a record's extra field with this id, whole (id and length
// included).
std::string extrafield(const Record& r, uint16_t id) {
    std::string out;
    if (r.cd.size() < 46) return out;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(r.cd.data());
    std::size_t nl = le16(b + 28), xl = le16(b + 30), p = 46 + nl, end = std::min(r.cd.size(), p + xl);
    while (p + 4 <= end) {
        std::size_t len = le16(b + p + 2);
        if (p + 4 + len > end) break;
        if (le16(b + p) == id) out.append(r.cd, p, 4 + len);
        p += 4 + len;
    }
    return out;
}

// The extra field a member written here gets: the time of its file as an
// extended timestamp, and, stored back, the member's Unicode Path field
// (it names the stored bytes, which stay); the other fields described the
// old data.
std::string newextra(time_t mtime, const Record* r) {
    std::string x;
    uint32_t t = static_cast<uint32_t>(mtime);
    x += static_cast<char>(ZIP_EXTRA_TIME & 0xFF), x += static_cast<char>(ZIP_EXTRA_TIME >> 8);
    x += '\5', x += '\0', x += '\1';
    for (int k = 0; k < 4; ++k) x += static_cast<char>(t >> (8 * k) & 0xFF);
    if (r) x += extrafield(*r, ZIP_EXTRA_UNICODEPATH);
    return x;
}

// Whether a file is newer than the member: by the member's extended
// timestamp when it has one (whole seconds), else by DOS time.
bool newerthan(time_t mtime, const Record& r) {
    std::string ut = extrafield(r, ZIP_EXTRA_TIME);
    const unsigned char* u = reinterpret_cast<const unsigned char*>(ut.data());
    if (ut.size() >= 9 && (u[4] & 1)) return static_cast<int64_t>(mtime) > static_cast<int64_t>(le32(u + 5));
    return zipdostime(mtime) > (static_cast<uint32_t>(r.date) << 16 | r.time);
}

bool samefile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// What a PKZIP command line asks of a store: which files go in, how their
// names are stored, and whether they are moved.
struct StoreOpts {
    enum Which { ADD, UPDATE, FRESHEN } which = ADD;  // -a every file; -u new or newer; -f newer members only
    bool move = false;     // -m: the files stored are removed
    bool recurse = false;  // -r: into directories; no names: the current directory's tree
    bool paths = false;    // -p: the relative paths stored, not only the names
    bool stored = false;   // -e0: without compression
};

// The stored name of a file: its path relative to the current directory
// with -p, else its name alone; "/" separated. Empty, said, when the path
// climbs out with "..".
std::string storedname(const std::string& file, bool paths) {
    std::string rel = file;
    if (!rel.empty() && rel[0] == '/') {
        std::string cwd = cwdprefix();
        if (paths && rel.compare(0, cwd.size(), cwd) == 0) rel = rel.substr(cwd.size());
        while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
    }
    if (!paths) return basename_of(rel);
    std::string out;
    for (const std::string& part : splitat(rel, "/")) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            say(shown(file) + ": a path with \"..\" cannot be stored");
            return std::string();
        }
        out += (out.empty() ? "" : "/") + part;
    }
    return out;
}

// The largest member a ZIP holds without ZIP64 records: a size of
// 0xFFFFFFFF says that the record holds the real one.
constexpr uint64_t ZIP_MEMBER_MAX = 0xFFFFFFFEull;

// The stored bytes of a new member's name, and the name as it reads, from
// the bytes of the stored path on disk (see storedname):
//   - UTF-8 text as it is (flagged UTF-8 when it is not ASCII);
//   - a path with Shift_JIS components (a tool that did not convert names
//     wrote them) as Shift_JIS, its UTF-8 components converted with it, not
//     flagged: readers take such bytes for CP932;
//   - a path with a component that reads as neither (or a UTF-8 one that
//     Shift_JIS cannot hold beside Shift_JIS ones): its bytes as they are,
//     `odd` true, as extraction writes such a name back.
struct NewName {
    std::string raw, name;
    bool odd = false;
};

NewName newname(const std::string& path) {
    NewName n;
    if (validutf8(path)) {
        n.raw = n.name = path;
        return n;
    }
    std::string sj;
    for (const std::string& part : splitat(path, "/")) {
        std::string p = part;
        if (!host::sjis_hostname(part)) {
            p = host::utf8_to_sjis(part, false);
            if (!validutf8(part) || host::sjis_to_utf8(p) != part) {
                n.raw = n.name = path;
                n.odd = true;
                return n;
            }
        }
        sj += (sj.empty() ? "" : "/") + p;
    }
    n.raw = sj;
    n.name = host::sjis_to_utf8(sj);
    return n;
}

// `storeas`: the store-back of one edited file under a member's stored
// path (see takestoreas), or null.
int store(const std::string& archivearg, const std::vector<Name>& names, const StoreOpts& o,
          const std::string* storeas = nullptr) {
    if (names.empty() && !o.recurse) fail("no file named to store");
    onedrive(archivearg, "nothing stored");
    std::string archive = archivearg;
    struct stat st;
    bool exists = stat(archive.c_str(), &st) == 0;
    // As PKZIP did, a new archive named without an extension gets ".zip".
    if (!exists && basename_of(archive).find('.') == std::string::npos) archive += ".zip";
    ArchiveLock lock(archive);
    std::vector<Record> recs;
    ZipLayout layout;
    exists = stat(archive.c_str(), &st) == 0;
    if (exists && !central(archive, recs, &layout)) fail("cannot read " + shown(archive) + ": not a ZIP archive");
    struct stat skip{};
    if (exists) skip = st;
    // The files: as named (a directory's tree with -r), or with -r and no
    // names the current directory's tree. Hidden files are taken when
    // named, as PKZIP took them only then.
    std::vector<std::string> files;
    bool missing = false;
    if (names.empty() && !walktree(".", "", false, skip, files)) missing = true;
    for (const Name& n : names) {
        std::string p = n.host();
        struct stat ds;
        if (stat(p.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode)) {
            if (!o.recurse) say(shown(p) + ": a directory: not stored");
            else if (!walktree(p, p, false, skip, files)) missing = true;
            continue;
        }
        files.push_back(p);
    }
    // Each file goes in under its stored name: in the place and under the
    // stored bytes of the member it replaces (the first of that name), else
    // as a new member at the end (see newname). The stored name is never a
    // path here: files are read where they are.
    // The first member of each stored name and of each name as it reads,
    // so that a tree against a large archive is matched in one pass.
    std::map<std::string, std::size_t> byraw, byname, byslashed;
    for (std::size_t k = 0; k < recs.size(); ++k) {
        byraw.emplace(recs[k].raw, k);
        byname.emplace(recs[k].name, k);
        byslashed.emplace(slashed(recs[k].name), k);
    }
    std::vector<Item> items;
    std::map<std::string, std::string> seen;  // stored name, and name as it reads: the file going in under it
    bool refused = false;
    for (const std::string& f : files) {
        Item it;
        if (stat(f.c_str(), &it.st) != 0 || !S_ISREG(it.st.st_mode)) {
            say(shown(f) + ": no such file: not stored");
            missing = true;
            continue;
        }
        if (exists && it.st.st_dev == st.st_dev && it.st.st_ino == st.st_ino) continue;  // the archive itself
        // A size field of all ones means "see the ZIP64 record": the
        // largest member is one byte less, and is known before any reading.
        if (static_cast<uint64_t>(it.st.st_size) > ZIP_MEMBER_MAX) {
            say(shown(f) + ": " + std::to_string(it.st.st_size) + " bytes, more than the " +
                std::to_string(ZIP_MEMBER_MAX) + " a ZIP member holds without ZIP64 records");
            refused = true;
            continue;
        }
        it.file = f;
        std::string want = storedname(f, o.paths);
        if (want.empty()) {
            refused = true;
            continue;
        }
        NewName nn = newname(want);
        // Stored back: in the place of exactly that member, however the
        // times stand. Else the member whose stored bytes are the ones the
        // file would get, or whose name reads as the file's does.
        if (storeas) {
            for (std::size_t k = 0; k < recs.size() && it.rec == SIZE_MAX; ++k)
                if (matches(Wanted{*storeas, true}, recs[k])) it.rec = k;
            if (it.rec == SIZE_MAX)
                fail(shown(host::sjis_to_utf8(*storeas)) + ": no such member to replace: not stored");
        } else if (auto r = byraw.find(nn.raw); r != byraw.end()) {
            it.rec = r->second;
        } else if (auto n = byname.find(nn.name); n != byname.end()) {
            it.rec = n->second;
        } else if (auto b = byslashed.find(nn.name); b != byslashed.end()) {
            it.rec = b->second;  // a member stored with "\\" separators
        }
        if (it.rec != SIZE_MAX) {
            it.raw = recs[it.rec].raw;
            it.name = recs[it.rec].name;
        } else {
            if (nn.odd)
                say(shown(f) + ": the name is neither UTF-8 nor Shift_JIS: stored under its own bytes");
            it.raw = nn.raw;
            it.name = nn.name;
        }
        // Another file under the same stored name, or one that reads the
        // same (-r without -p; a UTF-8 and a Shift_JIS twin): the first one
        // goes in, this one stays where it is.
        auto first = seen.emplace(it.raw, it.file);
        if (first.second && it.name != it.raw) first = seen.emplace(it.name, it.file);
        if (!first.second) {
            if (first.first->second != it.file)
                print("%s: not stored (%s goes in under that name)\n", shown(it.file).c_str(),
                      shown(first.first->second).c_str());
            continue;
        }
        if (o.which == StoreOpts::FRESHEN && it.rec == SIZE_MAX) {
            print("%s: not stored (not in the archive)\n", shown(it.name).c_str());
            continue;
        }
        if (o.which != StoreOpts::ADD && it.rec != SIZE_MAX && !storeas)
            it.store = newerthan(it.st.st_mtime, recs[it.rec]);
        items.push_back(it);
    }
    if (refused) fail("nothing stored, " + shown(archive) + (exists ? " not changed" : " not made"));
    if (items.empty()) {
        if (missing) fail("nothing stored");
        print("no file to store\n");
        std::fflush(stdout);
        return 0;
    }
    auto addof = [&](const Item& it) {
        ZipSlot sl;
        sl.isnew = true;
        ZipAdd& a = sl.add;
        a.file = it.file;
        a.raw = it.raw;
        a.mtime = it.st.st_mtime;
        a.stored = o.stored;
        if (it.rec != SIZE_MAX) {
            // It keeps what its record says of its name and its host.
            const Record& r = recs[it.rec];
            const unsigned char* b = reinterpret_cast<const unsigned char*>(r.cd.data());
            a.madeby = r.madeby;
            a.flags = r.flags & ~0x204F;  // not encryption, deflate options, descriptor
            a.iattr = le16(b + 36);
            a.eattr = le32(b + 38);
            a.extra = newextra(it.st.st_mtime, &r);
        } else {
            a.madeby = ZIP_HOST_UNIX << 8 | 30;
            // Only a name that is its own text is flagged: Shift_JIS bytes
            // and bytes that read as neither are not.
            bool ascii = std::all_of(it.raw.begin(), it.raw.end(), [](char c) { return !(c & 0x80); });
            a.flags = ascii || it.name != it.raw || !validutf8(it.raw) ? 0 : ZIP_FLAG_UTF8;
            a.eattr = static_cast<uint32_t>(it.st.st_mode & 0xFFFF) << 16;
            a.extra = newextra(it.st.st_mtime, nullptr);
        }
        return sl;
    };
    std::vector<ZipSlot> slots;
    bool any = false;
    std::map<std::size_t, const Item*> replacing;  // member, the file stored in its place
    for (const Item& it : items)
        if (it.rec != SIZE_MAX && it.store) replacing.emplace(it.rec, &it);
    for (std::size_t k = 0; k < recs.size(); ++k) {
        auto it = replacing.find(k);
        if (it != replacing.end()) {
            slots.push_back(addof(*it->second));
            any = true;
            continue;
        }
        ZipSlot sl;
        sl.offset = recs[k].offset;
        sl.cd = recs[k].cd;
        slots.push_back(sl);
    }
    for (const Item& it : items)
        if (it.rec == SIZE_MAX) {
            slots.push_back(addof(it));
            any = true;
        }
    if (any) {
        WorkCopy copy(archive, "a.zip", false);
        if (!zipwrite(exists ? archive : "", layout, slots, copy.path(), copy.mode(), archive) || !copy.commit())
            return 1;
    }
    // Only a move asks whether the archive holds a file not stored now.
    std::vector<bool> in = o.move ? held(archive, items) : std::vector<bool>(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.store) in[i] = true;
        print("%s%s\n", shown(it.name).c_str(), in[i] ? "" : ": not stored (not newer)");
        // Moving: a file goes once the archive holds its bytes, and only
        // when it is the file that was read.
        struct stat now;
        if (!o.move || !in[i]) continue;
        if (stat(it.file.c_str(), &now) != 0 || !samefile(now, it.st))
            say(shown(it.file) + ": changed while it was stored: not removed");
        else if (::unlink(it.file.c_str()) != 0)
            say(shown(it.file) + ": cannot be removed: " + std::strerror(errno));
    }
    std::fflush(stdout);
    return missing ? 1 : 0;
}

}  // namespace

int pkunzip_main(int argc, char** argv) {
    setlocale(LC_CTYPE, "C.UTF-8");
    DosLine l = readline(argc, argv, Form::Leading);
    if (!l.hasarchive) fail("usage: PKUNZIP [-n] [-v] archive [-d] [directory/] [names or @file]");
    const std::string& archive = l.archive, &opts = l.switches;
    int i = l.next;
    if (opts.find_first_of("vV") != std::string::npos) return list(archive);
    bool keepdirs = false;
    std::string outdir = ".";
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a.empty()) continue;
        if (a == "-d" || a == "-D") {
            keepdirs = true;
            continue;
        }
        if (isoutdir(a)) {
            outdir = a;
            ++i;
        }
        break;
    }
    return extract(archive, outdir, keepdirs, policyof(opts), namesof(argv, i, argc));
}

int pkzip_main(int argc, char** argv) {
    setlocale(LC_CTYPE, "C.UTF-8");
    std::string storeas;
    bool back = takestoreas(argc, argv, storeas);
    // PKZIP [-switches] archive [-switches] names
    DosLine l = readline(argc, argv, Form::Around);
    const std::string& opts = l.switches, &archive = l.archive;
    int i = l.next;
    if (archive.empty()) fail("usage: PKZIP [-a | -u | -f | -m[u|f] | -d] [-r] [-p] [-e0] archive [names or @file]");
    std::vector<Name> names = namesof(argv, i, argc);
    if (opts == "d" || opts == "D") return remove_members(archive, names);
    // The switch letters of every group: a digit or letter after "e" is
    // its compression (only -e0, none, changes anything here).
    StoreOpts o;
    for (std::size_t k = 0; k < opts.size(); ++k) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(opts[k])));
        if (c == 'a') o.which = StoreOpts::ADD;
        else if (c == 'u') o.which = StoreOpts::UPDATE;
        else if (c == 'f') o.which = StoreOpts::FRESHEN;
        else if (c == 'm') o.move = true;
        else if (c == 'r') o.recurse = true;
        else if (c == 'p') o.paths = true;
        else if (c == 'e' && k + 1 < opts.size()) o.stored = opts[++k] == '0';
        else if (c == 'd') fail("-d deletes, and takes no other switch");
        else fail(std::string("-") + opts[k] + ": not a switch of PKZIP here (a, u, f, m, r, p, e0, d)");
    }
    if (back && names.size() != 1) fail("-as= stores back one file: nothing stored");
    return store(archive, names, o, back ? &storeas : nullptr);
}

}  // namespace adapt
