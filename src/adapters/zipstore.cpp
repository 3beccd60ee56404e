// PKZIP -a, -u, -f and -m: the files stored into the archive, each in the
// place of the member it replaces or at the end, the archive written anew
// beside itself and put in its place. Each step of it is a function of its
// own here, in the order store() takes them.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "../formats/arcmember.h"
#include "../formats/names.h"
#include "../host/sjconv.h"
#include "change.h"
#include "common.h"
#include "pkzip.h"
#include "zipwrite.h"

namespace adapt {
namespace pkzip {

namespace {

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

// The files: as named (a directory's tree with -r), or with -r and no
// names the current directory's tree. Hidden files are taken when named,
// as PKZIP took them only then.
std::vector<std::string> gather(const std::vector<Name>& names, const StoreOpts& o, const struct stat& skip,
                                bool& missing) {
    std::vector<std::string> files;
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
    return files;
}

// The first member of each stored name and of each name as it reads, so
// that a tree against a large archive is matched in one pass.
struct Index {
    std::map<std::string, std::size_t> byraw, byname, byslashed;
    explicit Index(const std::vector<Record>& recs) {
        for (std::size_t k = 0; k < recs.size(); ++k) {
            byraw.emplace(recs[k].raw, k);
            byname.emplace(recs[k].name, k);
            byslashed.emplace(slashed(recs[k].name), k);
        }
    }
};

// The member a file replaces, SIZE_MAX for none. Stored back: exactly
// that member, however the times stand. Else the member whose stored
// bytes are the ones the file would get, or whose name reads as the
// file's does.
std::size_t replaced(const NewName& nn, const std::vector<Record>& recs, const Index& ix, const std::string* storeas) {
    if (storeas) {
        for (std::size_t k = 0; k < recs.size(); ++k)
            if (matches(Wanted{*storeas, true}, recs[k])) return k;
        fail(shown(host::sjis_to_utf8(*storeas)) + ": no such member to replace: not stored");
    }
    if (auto r = ix.byraw.find(nn.raw); r != ix.byraw.end()) return r->second;
    if (auto n = ix.byname.find(nn.name); n != ix.byname.end()) return n->second;
    if (auto b = ix.byslashed.find(nn.name); b != ix.byslashed.end()) return b->second;  // stored with "\\" separators
    return SIZE_MAX;
}

// Each file with its stored name: in the place and under the stored bytes
// of the member it replaces (the first of that name), else as a new member
// at the end (see newname). The stored name is never a path here: files
// are read where they are. A file that cannot go in is said and sets
// `refused` (or `missing`).
std::vector<Item> itemsof(const std::vector<std::string>& files, const std::vector<Record>& recs, const StoreOpts& o,
                          const std::string* storeas, bool exists, const struct stat& ast, bool& refused,
                          bool& missing) {
    Index ix(recs);
    std::vector<Item> items;
    std::map<std::string, std::string> seen;  // stored name, and name as it reads: the file going in under it
    for (const std::string& f : files) {
        Item it;
        if (stat(f.c_str(), &it.st) != 0 || !S_ISREG(it.st.st_mode)) {
            say(shown(f) + ": no such file: not stored");
            missing = true;
            continue;
        }
        if (exists && it.st.st_dev == ast.st_dev && it.st.st_ino == ast.st_ino) continue;  // the archive itself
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
        it.rec = replaced(nn, recs, ix, storeas);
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
    return items;
}

// The new member a file becomes.
ZipSlot addof(const Item& it, const std::vector<Record>& recs, const StoreOpts& o) {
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
}

// The archive anew: its members in place, a replaced one's file where it
// was, the new ones at the end; `any` when a file goes in at all.
std::vector<ZipSlot> slotsof(const std::vector<Item>& items, const std::vector<Record>& recs, const StoreOpts& o,
                             bool& any) {
    std::vector<ZipSlot> slots;
    any = false;
    std::map<std::size_t, const Item*> replacing;  // member, the file stored in its place
    for (const Item& it : items)
        if (it.rec != SIZE_MAX && it.store) replacing.emplace(it.rec, &it);
    for (std::size_t k = 0; k < recs.size(); ++k) {
        auto it = replacing.find(k);
        if (it != replacing.end()) {
            slots.push_back(addof(*it->second, recs, o));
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
            slots.push_back(addof(it, recs, o));
            any = true;
        }
    return slots;
}

// Each file said with what became of it; moving, a file goes once the
// archive holds its bytes, and only when it is the file that was read.
void report(const std::string& archive, const std::vector<Item>& items, const StoreOpts& o) {
    // Only a move asks whether the archive holds a file not stored now.
    std::vector<bool> in = o.move ? held(archive, items) : std::vector<bool>(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.store) in[i] = true;
        print("%s%s\n", shown(it.name).c_str(), in[i] ? "" : ": not stored (not newer)");
        struct stat now;
        if (!o.move || !in[i]) continue;
        if (stat(it.file.c_str(), &now) != 0 || !samefile(now, it.st))
            say(shown(it.file) + ": changed while it was stored: not removed");
        else if (::unlink(it.file.c_str()) != 0)
            say(shown(it.file) + ": cannot be removed: " + std::strerror(errno));
    }
}

}  // namespace

int store(const std::string& archivearg, const std::vector<Name>& names, const StoreOpts& o,
          const std::string* storeas) {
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

    bool missing = false, refused = false;
    std::vector<std::string> files = gather(names, o, skip, missing);
    std::vector<Item> items = itemsof(files, recs, o, storeas, exists, st, refused, missing);
    if (refused) fail("nothing stored, " + shown(archive) + (exists ? " not changed" : " not made"));
    if (items.empty()) {
        if (missing) fail("nothing stored");
        print("no file to store\n");
        std::fflush(stdout);
        return 0;
    }
    bool any = false;
    std::vector<ZipSlot> slots = slotsof(items, recs, o, any);
    if (any) {
        WorkCopy copy(archive, "a.zip", false);
        if (!zipwrite(exists ? archive : "", layout, slots, copy.path(), copy.mode(), archive) || !copy.commit())
            return 1;
    }
    report(archive, items, o);
    std::fflush(stdout);
    return missing ? 1 : 0;
}

}  // namespace pkzip
}  // namespace adapt
