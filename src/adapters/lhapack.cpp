// LHA a, u and m: the files packed into members of their own (-lh5-, or
// stored), in a file beside the archive, checked, then merged into the
// archive so that its other members keep their bytes. Each step of it is a
// function of its own here, in the order pack() takes them.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../formats/lzhpack.h"
#include "../formats/lzhwalk.h"
#include "../text/cp932.h"
#include "../host/sjconv.h"
#include "change.h"
#include "common.h"
#include "lha.h"
#include "switches.h"

namespace adapt {
namespace lha {

namespace {

// The Shift_JIS form of a name that CP932 holds whole, character by
// character (the NEC and IBM rows included); false for a character it
// lacks, and for "\\" (a separator in a DOS name).
bool cp932form(const std::string& u8, std::string& sj) {
    sj.clear();
    std::size_t len = 0;
    for (std::size_t i = 0; i < u8.size(); i += len) {
        utf8_next(u8.data(), u8.size(), i, len);
        if (!len) return false;
        std::string ch = u8.substr(i, len);
        std::string b = host::utf8_to_sjis(ch, false);
        if ((b == "?" && ch != "?") || b == "\\" || host::sjis_to_utf8(b) != ch) return false;
        sj += b;
    }
    return !sj.empty();
}

struct Source {
    std::string path;    // the host file, as it may be opened from here
    std::string stored;  // the path it is stored under, host text, "/" separated
    std::string sj;      // that, Shift_JIS with "\\" separators: the member's whole path
    struct stat st;
};

// Whether the file holds the bytes of the first member stored as `whole`,
// both read as they are compared: a length and CRC-16 that match are not
// enough to take a file for its member.
bool sameasmember(const std::string& archive, const std::string& whole, const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool same = false, met = false;
    std::vector<unsigned char> a(1 << 16), b(1 << 16);
    walk(archive, [&](Member& m, LHAReader* r) {
        if (m.whole != whole || m.isdir()) return true;
        met = same = true;
        for (;;) {
            std::size_t n = lha_reader_read(r, a.data(), a.size());
            std::size_t got = 0;
            while (got < n) {
                ssize_t k = ::read(fd, b.data() + got, n - got);
                if (k < 0 && errno == EINTR) continue;
                if (k <= 0) break;
                got += static_cast<std::size_t>(k);
            }
            if (got != n || std::memcmp(a.data(), b.data(), n) != 0) {
                same = false;
                break;
            }
            if (!n) break;
        }
        return false;
    });
    char extra;
    if (met && same) same = ::read(fd, &extra, 1) == 0;
    ::close(fd);
    return same;
}

bool haslzhext(const std::string& p) {
    std::string b = basename_of(p);
    return b.find('.') != std::string::npos;
}

// The new members' file, written through a buffer at known offsets, so
// that a member's header can be put in once its data are known.
class MemberWriter {
public:
    explicit MemberWriter(int fd) : fd_(fd) {}
    uint64_t at() const { return base_ + buf_.size(); }
    // Where the encoder appends; spill() after it did.
    std::vector<unsigned char>& out() { return buf_; }
    void append(const void* p, std::size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        buf_.insert(buf_.end(), b, b + n);
        spill();
    }
    void spill() {
        if (buf_.size() >= (1u << 20)) flush();
    }
    // Writes `bytes` at `off`, in the buffer or in the file.
    bool patch(uint64_t off, const std::string& bytes) {
        if (off >= base_ && off + bytes.size() <= at()) {
            std::memcpy(&buf_[off - base_], bytes.data(), bytes.size());
            return true;
        }
        if (flush() && !pwriteall(bytes.data(), bytes.size(), off)) failed();
        return ok_;
    }
    // Drops what was written from `off` on.
    bool cut(uint64_t off) {
        if (off >= base_) {
            buf_.resize(off - base_);
            return ok_;
        }
        buf_.clear();
        base_ = off;
        if (ok_ && ftruncate(fd_, static_cast<off_t>(off)) != 0) failed();
        return ok_;
    }
    bool flush() {
        if (ok_ && !buf_.empty() && !pwriteall(buf_.data(), buf_.size(), base_)) failed();
        base_ += buf_.size();
        buf_.clear();
        return ok_;
    }
    bool ok() const { return ok_; }
    // The errno of the first failure.
    int error() const { return err_; }

private:
    void failed() {
        ok_ = false;
        err_ = errno ? errno : EIO;
    }
    bool pwriteall(const void* p, std::size_t n, uint64_t off) {
        const char* c = static_cast<const char*>(p);
        while (n) {
            ssize_t r = pwrite(fd_, c, n, static_cast<off_t>(off));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            c += r;
            n -= static_cast<std::size_t>(r);
            off += static_cast<uint64_t>(r);
        }
        return true;
    }
    int fd_;
    uint64_t base_ = 0;
    std::vector<unsigned char> buf_;
    bool ok_ = true;
    int err_ = 0;
};

// How packing one file went; errno tells more of a read or write failure.
enum class Packing { done, unread, unwritten, toolong, toolarge, changed };

// Packs one file as a member at the writer's end: -lh5-, or -lh0- (the
// bytes as they are) when asked to store or when packing does not make
// them smaller.
Packing packone(const Source& s, MemberWriter& w, bool store, int level) {
    int fd = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Packing::unread;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0) return Packing::unread;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return Packing::unread;
    }
    lzhpack::Header h;
    h.path = s.sj;
    h.level = level;
    h.mtime = st.st_mtime;
    h.dosstamp = lzhpack::dosstamp(st.st_mtime);
    if (level) h.mode = static_cast<int>(S_IFREG | (st.st_mode & 0777));
    // The header's length does not change with the sizes: room for it
    // first, the header itself when the data are written.
    std::string hb = lzhpack::header(h);
    if (hb.empty()) return Packing::toolong;
    uint64_t hat = w.at();
    w.append(hb.data(), hb.size());
    uint64_t dat = w.at();
    bool pack = !store && st.st_size > 0;
    std::unique_ptr<lzhpack::Encoder> enc;
    if (pack) enc.reset(new lzhpack::Encoder(lzhpack::Method::lh5));
    // The bytes of a small file stay at hand, in case they go in as
    // they are.
    const std::size_t KEEP = 1 << 20;
    std::vector<unsigned char> kept;
    bool keeping = true;
    std::vector<unsigned char> buf(1 << 18);
    uint16_t crc = 0;
    uint64_t n = 0;
    auto readall = [&](const std::function<void(const unsigned char*, std::size_t)>& each) {
        for (;;) {
            ssize_t r = ::read(fd, buf.data(), buf.size());
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            if (r == 0) return true;
            each(buf.data(), static_cast<std::size_t>(r));
        }
    };
    bool rd = readall([&](const unsigned char* p, std::size_t k) {
        crc = lzhpack::crc16(crc, p, k);
        n += k;
        if (!pack) {
            w.append(p, k);
            return;
        }
        enc->put(p, k, w.out());
        w.spill();
        if (keeping && kept.size() + k <= KEEP) kept.insert(kept.end(), p, p + k);
        else keeping = false;
    });
    if (!rd) return Packing::unread;
    if (n > 0xFFFFFFFFull) return Packing::toolarge;
    std::memcpy(h.method, pack ? lzhpack::method_name(lzhpack::Method::lh5) : "-lh0-", 6);
    if (pack) {
        enc->finish(w.out());
        if (w.at() - dat >= n) {
            // Packing made it no smaller: the bytes as they are, read
            // again when they were too many to keep (and the same).
            std::memcpy(h.method, "-lh0-", 6);
            w.cut(dat);
            if (keeping) {
                w.append(kept.data(), kept.size());
            } else {
                uint16_t again = 0;
                uint64_t m = 0;
                if (lseek(fd, 0, SEEK_SET) != 0) return Packing::unread;
                rd = readall([&](const unsigned char* p, std::size_t k) {
                    again = lzhpack::crc16(again, p, k);
                    m += k;
                    w.append(p, k);
                });
                if (!rd) return Packing::unread;
                if (again != crc || m != n) return Packing::changed;
            }
        }
    }
    h.packed = static_cast<uint32_t>(w.at() - dat);
    h.size = static_cast<uint32_t>(n);
    h.crc = crc;
    hb = lzhpack::header(h);
    if (hb.empty()) return Packing::toolarge;
    if (!w.patch(hat, hb) || !w.ok()) {
        errno = w.error();
        return Packing::unwritten;
    }
    return Packing::done;
}

// A stored path for a message: a name that is Shift_JIS bytes on disk is
// shown as the text it is.
std::string readable(const std::string& stored) {
    std::string text;
    for (const std::string& part : splitat(stored, "/"))
        text += (text.empty() ? "" : "/") + (host::sjis_hostname(part) ? host::sjis_to_utf8(part) : part);
    return shown(text);
}

// What the command and its switches ask for.
struct PackOpts {
    bool recursive = false;  // -r2: directories named are packed with their trees
    bool withpaths = false;  // -x1 (and -r2): stored under their paths
    bool store = false;      // -z: stored, not compressed
    bool hidden = false;     // -a: hidden files too
    bool move = false;       // m
    bool update = false;     // u, m: only what is newer than its member
    int level = 1;           // the header level (-o: 0)
    const std::string* storeas = nullptr;
};

PackOpts packopts(char cmd, const std::string& switches, bool lharc, const std::string* storeas) {
    PackOpts o;
    o.recursive = switchlevel(switches, 'r') == 2;
    o.withpaths = switchlevel(switches, 'x') >= 1 || o.recursive;
    o.store = switchlevel(switches, 'z') >= 1;
    o.hidden = switchlevel(switches, 'a') >= 1;
    o.move = cmd == 'm';
    o.update = cmd == 'u' || cmd == 'm';
    o.level = lharc ? 0 : 1;
    o.storeas = storeas;
    return o;
}

// The files to pack, as named or the current directory's tree. `walked`:
// the file was met in a tree, not named.
struct Files {
    std::vector<std::string> files;
    std::vector<bool> walked;
};

Files gather(const std::vector<Name>& names, const PackOpts& o, const struct stat& ast, bool& missing) {
    Files fs;
    auto tree = [&](const std::string& dir, const std::string& rel) {
        std::vector<std::string> sub;
        if (!walktree(dir, rel, o.hidden, ast, sub)) missing = true;
        fs.files.insert(fs.files.end(), sub.begin(), sub.end());
        fs.walked.resize(fs.files.size(), true);
    };
    if (names.empty()) {
        if (!o.recursive) fail("no file named to pack");
        tree(".", "");
        return fs;
    }
    for (const Name& n : names) {
        std::string p = n.host();
        struct stat st;
        if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (o.recursive) tree(p, p);
            else say(shown(p) + ": a directory: not packed");
            continue;
        }
        fs.files.push_back(p);
        fs.walked.push_back(false);
    }
    return fs;
}

// The member path a file goes in under (s.stored and s.sj from the file's
// path): the reason it cannot be stored, empty when it can; `odd` when the
// name is neither UTF-8 nor Shift_JIS.
std::string storedpath(Source& s, const PackOpts& o, const std::string& cwd, bool& odd) {
    std::string rel = s.path;
    if (!rel.empty() && rel[0] == '/') {
        if (o.withpaths && rel.compare(0, cwd.size(), cwd) == 0) rel = rel.substr(cwd.size());
        while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
    }
    while (rel.compare(0, 2, "./") == 0) rel.erase(0, 2);
    s.stored = o.withpaths ? rel : basename_of(rel);
    std::string sj;
    odd = false;
    std::vector<std::string> pieces = splitat(s.stored, "/");
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::string& part = pieces[k];
        if (part.empty() || part == "." || part == "..") return "a path with \"..\" cannot be stored";
        // A name that reads as neither UTF-8 nor Shift_JIS goes in under
        // its own bytes, as extraction writes such a name back.
        if (!validutf8(part) && !host::sjis_hostname(part) && part.find('\\') == std::string::npos) {
            odd = true;
            s.sj += (s.sj.empty() ? "" : "\\") + part;
            continue;
        }
        // A name that is Shift_JIS bytes on disk is stored as those bytes.
        std::string u8 = host::sjis_hostname(part) ? host::sjis_to_utf8(part) : part;
        if (!cp932form(u8, sj) || (u8 != part && sj != part)) return "Shift_JIS cannot hold this name";
        s.sj += (s.sj.empty() ? "" : "\\") + sj;
    }
    return std::string();
}

// The files that can go in, each with the path it is stored under; a file
// that cannot is said, and sets `refused` (named: it stops the command) or
// `missing`.
std::vector<Source> sources(const Files& fs, const PackOpts& o, bool exists, const struct stat& ast, bool& refused,
                            bool& missing) {
    std::vector<Source> src;
    std::string cwd = cwdprefix();
    for (std::size_t fi = 0; fi < fs.files.size(); ++fi) {
        const std::string& f = fs.files[fi];
        Source s;
        s.path = f;
        if (stat(f.c_str(), &s.st) != 0 || !S_ISREG(s.st.st_mode)) {
            say(shown(f) + ": no such file: not packed");
            missing = true;
            continue;
        }
        if (exists && s.st.st_dev == ast.st_dev && s.st.st_ino == ast.st_ino) continue;  // the archive itself
        // An LZH header holds a member's size in 32 bits: a larger file
        // would go in cut, and a move would then lose it.
        if (static_cast<uint64_t>(s.st.st_size) > 0xFFFFFFFFull) {
            say(shown(f) + ": " + std::to_string(s.st.st_size) +
                " bytes, more than the 4294967295 an LZH member holds: nothing packed");
            refused = true;
            continue;
        }
        if (o.storeas) {
            // Under the member's own stored path, or not at all.
            s.sj = *o.storeas;
            s.stored = host::sjis_to_utf8(*o.storeas);
            src.push_back(s);
            continue;
        }
        bool odd = false;
        std::string why = storedpath(s, o, cwd, odd);
        if (!why.empty()) {
            // Met in a tree, the file is left out and the others go in;
            // named, it stops the command.
            say(shown(f) + ": " + why + (fs.walked[fi] ? ": not packed" : ": nothing packed"));
            (fs.walked[fi] ? missing : refused) = true;
            continue;
        }
        if (odd) say(shown(f) + ": the name is neither UTF-8 nor Shift_JIS: stored under its own bytes");
        src.push_back(s);
    }
    return src;
}

// The archive's members as they are.
struct Old {
    uint64_t start, end;
    std::string whole;
    time_t stamp;
    uint16_t crc;
    std::size_t length;
};

// False when the archive cannot be read (said).
bool members(const std::string& archive, std::vector<Old>& old, uint64_t& oldsize) {
    bool lzh = walk(archive, [&](Member& m, LHAReader*) {
        old.push_back(Old{m.start, m.end, m.whole, static_cast<time_t>(m.h->timestamp), m.h->crc, m.h->length});
        return true;
    });
    if (!lzh) return false;
    oldsize = filesize(archive);
    if (old.empty() && oldsize > 1) fail(shown(archive) + " is not an LZH archive: not changed");
    return true;
}

// The sources that go in. Update: only files newer than their member.
// Moving, a file that is not newer but whose bytes the member holds
// already goes too (an edited member left unchanged): into `stored`.
std::vector<Source> choose(std::vector<Source>& src, const std::vector<Old>& old, const std::string& archive,
                           const PackOpts& o, std::vector<std::string>& stored) {
    std::map<std::string, std::size_t> byname;
    for (std::size_t k = 0; k < old.size(); ++k) byname[old[k].whole] = k;
    std::vector<Source> todo;
    std::set<std::string> seen;
    for (Source& s : src) {
        if (!seen.insert(s.sj).second) continue;
        auto it = byname.find(s.sj);
        if (o.storeas) {
            // Stored back: the member is replaced when the bytes differ,
            // however the times stand.
            if (it == byname.end()) fail(shown(s.stored) + ": no such member to replace: not stored");
            if (sameasmember(archive, s.sj, s.path)) {
                stored.push_back(s.path);
                print("%s: the same as its member\n", readable(s.stored).c_str());
                continue;
            }
            todo.push_back(s);
            continue;
        }
        if (o.update && it != byname.end() && s.st.st_mtime <= old[it->second].stamp + 1) {
            // Only a move needs the file's bytes read.
            uint16_t c = 0;
            uint64_t n = 0;
            const Old& m = old[it->second];
            if (o.move && filecrc16(s.path, c, n) && c == m.crc && n == m.length && sameasmember(archive, m.whole, s.path)) {
                stored.push_back(s.path);
                print("%s: the same as its member\n", readable(s.stored).c_str());
            } else {
                print("%s: not newer than its member: not packed\n", readable(s.stored).c_str());
            }
            continue;
        }
        todo.push_back(s);
    }
    return todo;
}

// The new members, packed into a file of their own (`fresh`).
void packfresh(const std::vector<Source>& todo, const std::string& fresh, const std::string& archive, const PackOpts& o) {
    int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot write beside " + shown(archive) + ": " + std::strerror(errno) + ": not changed");
    MemberWriter w(fd);
    for (const Source& s : todo) {
        Packing r = packone(s, w, o.store, o.level);
        if (r == Packing::unread) fail("cannot read " + shown(s.path) + ": " + std::strerror(errno) + ": nothing packed");
        if (r == Packing::unwritten)
            fail("cannot write beside " + shown(archive) + ": " + std::strerror(errno) + ": not changed");
        if (r == Packing::toolong) fail(shown(s.path) + ": the path is too long for an LZH header: nothing packed");
        if (r == Packing::changed) fail(shown(s.path) + ": changed while it was packed: nothing packed");
        if (r == Packing::toolarge)
            fail(shown(s.path) + ": 4 GiB or larger, more than an LZH member holds: nothing packed");
    }
    if (!w.flush()) errno = w.error();
    if (!w.ok() || ::close(fd) != 0)
        fail("cannot write beside " + shown(archive) + ": " + std::strerror(errno) + ": not changed");
}

// A new member in the fresh file.
struct Made {
    uint64_t start, end;
    uint16_t crc;
    uint64_t length;
};

// The new members by their paths; every file must be among them, with its
// bytes (else the command stops, the archive unchanged).
std::map<std::string, Made> checkfresh(const std::vector<Source>& todo, const std::string& fresh,
                                       const std::string& archive) {
    std::map<std::string, Made> made;
    walk(fresh, [&](Member& m, LHAReader*) {
        if (!m.isdir()) made[m.whole] = Made{m.start, m.end, m.h->crc, m.h->length};
        return true;
    });
    for (const Source& s : todo) {
        uint16_t c = 0;
        uint64_t n = 0;
        bool rd = filecrc16(s.path, c, n);
        auto it = made.find(s.sj);
        if (it == made.end() || !rd || it->second.crc != c || it->second.length != n)
            fail(readable(s.stored) + " did not go into the archive right: " + shown(archive) + " not changed");
    }
    return made;
}

// A move takes the files away: the new members are decoded first, each
// byte checked against its header's size and CRC.
void readsback(const std::string& fresh, std::size_t count, const std::string& archive) {
    int ffd = ::open(fresh.c_str(), O_RDONLY | O_CLOEXEC);
    int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (ffd < 0 || sink < 0) fail("cannot read " + shown(fresh) + ": " + std::strerror(errno) + ": not changed");
    FdSource fsrc(ffd);
    std::string bad;
    std::size_t read = 0;
    lzh_walk(fsrc, [&](const LzhHeader& h) {
        std::string why = decode(ffd, h, sink, "/dev/null");
        if (!why.empty()) bad = shown(host::sjis_to_utf8(h.whole)) + ": " + why;
        ++read;
        return bad.empty();
    });
    ::close(ffd);
    ::close(sink);
    if (bad.empty() && read != count) bad = "a new member";
    if (!bad.empty()) fail(bad + ": does not read back: " + shown(archive) + " not changed");
}

// The archive anew: its members in place, a replaced one where it was, the
// new ones at the end, then what followed the members (the end mark); a
// new archive gets an end mark of its own, written into `endfile`.
std::vector<Piece> assemble(const std::vector<Old>& old, const std::map<std::string, Made>& made,
                            const std::vector<Source>& todo, const std::string& archive, const std::string& fresh,
                            bool exists, uint64_t oldsize, const std::string& endfile) {
    std::vector<Piece> pieces;
    std::set<std::string> placed;
    uint64_t at = 0;
    for (const Old& o : old) {
        if (o.start > at) pieces.push_back(Piece{archive, at, o.start});
        auto it = made.find(o.whole);
        if (it != made.end() && !placed.count(o.whole)) {
            pieces.push_back(Piece{fresh, it->second.start, it->second.end});
            placed.insert(o.whole);
        } else if (it == made.end()) {
            pieces.push_back(Piece{archive, o.start, o.end});
        }
        at = o.end;
    }
    for (const Source& s : todo)
        if (!placed.count(s.sj)) {
            auto it = made.find(s.sj);
            pieces.push_back(Piece{fresh, it->second.start, it->second.end});
            placed.insert(s.sj);
        }
    const char endmark = 0;
    if (!exists || at >= oldsize) {
        int fd = ::open(endfile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || !writeall(fd, &endmark, 1) || ::close(fd) != 0)
            fail("cannot write beside " + shown(archive) + ": " + std::strerror(errno) + ": not changed");
        pieces.push_back(Piece{endfile, 0, 1});
    } else {
        pieces.push_back(Piece{archive, at, oldsize});
    }
    return pieces;
}

void removeall(const std::vector<std::string>& files) {
    for (const std::string& f : files)
        if (::unlink(f.c_str()) != 0) say(shown(f) + ": cannot be removed: " + std::strerror(errno));
}

}  // namespace

int pack(char cmd, const std::string& archivearg, const std::string& switches, bool lharc,
         const std::vector<Name>& names, const std::string* storeas) {
    PackOpts o = packopts(cmd, switches, lharc, storeas);
    onedrive(archivearg, "nothing packed");
    std::string archive = absolute(archivearg);
    struct stat ast{};
    bool exists = stat(archive.c_str(), &ast) == 0;
    if (!exists && !haslzhext(archive)) archive += ".lzh";
    // What the archive is, is known only under the lock.
    ArchiveLock lock(archive);
    exists = stat(archive.c_str(), &ast) == 0;

    bool refused = false, missing = false;
    Files fs = gather(names, o, ast, missing);
    std::vector<Source> src = sources(fs, o, exists, ast, refused, missing);
    if (refused && !src.empty()) fail("nothing packed, " + shown(archive) + " not changed");
    if (src.empty()) fail(refused || missing ? "nothing packed" : "no file to pack");
    std::vector<Old> old;
    uint64_t oldsize = 0;
    if (exists && !members(archive, old, oldsize)) return 1;
    std::vector<std::string> stored;  // files whose bytes the archive holds already
    std::vector<Source> todo = choose(src, old, archive, o, stored);
    if (todo.empty()) {
        removeall(stored);
        std::fflush(stdout);
        return missing ? 1 : 0;
    }

    // The new members go into a file of their own, then into the archive.
    WorkCopy work(archive, "out.lzh", false);
    std::string fresh = dirname_of(work.path()) + "/new.lzh";
    packfresh(todo, fresh, archive, o);
    std::map<std::string, Made> made = checkfresh(todo, fresh, archive);
    if (o.move) readsback(fresh, todo.size(), archive);
    std::vector<Piece> pieces =
        assemble(old, made, todo, archive, fresh, exists, oldsize, dirname_of(work.path()) + "/end");
    if (!writepieces(pieces, work.path(), work.mode(), archive) || !work.commit()) return 1;
    for (const Source& s : todo) print("%s\n", readable(s.stored).c_str());

    // Moving: the files that are in the archive now go.
    if (o.move) {
        for (const Source& s : todo) stored.push_back(s.path);
        removeall(stored);
    }
    std::fflush(stdout);
    return missing ? 1 : 0;
}

}  // namespace lha
}  // namespace adapt
