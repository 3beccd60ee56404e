// LHA on Linux: LZH archives and LHA self-extracting files.
//
// liblhasa lists and decodes; each member's path is taken from its header
// bytes the way the program's own lister reads them (Shift_JIS-aware, so
// a trail byte 0x5C is no separator) and the files are written here.
// Packing is done here (-lh5-, src/formats/lzhpack.h): the new members
// are written into a file of their own and merged into the archive, so
// the other members keep their bytes. A delete copies the archive without
// the named members' bytes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

extern "C" {
#include <lhasa.h>
}

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../formats/arcmember.h"
#include "../formats/bytesrc.h"
#include "../formats/lzhpack.h"
#include "../formats/lzhwalk.h"
#include "../text/cp932.h"
#include "../text/sjis.h"
#include "../host/sjconv.h"
#include "adapters.h"
#include "common.h"
#include "switches.h"

namespace adapt {

namespace {

// ---- Reading ----

// The archive read through a buffer (liblhasa asks for a header a few
// bytes at a time), with the offset of the next byte it is given.
struct Stream {
    int fd = -1;
    uint64_t pos = 0;
    std::vector<unsigned char> buf = std::vector<unsigned char>(1 << 16);
    std::size_t at = 0, len = 0;
};

int sread(void* h, void* out, size_t n) {
    Stream* s = static_cast<Stream*>(h);
    std::size_t done = 0;
    unsigned char* o = static_cast<unsigned char*>(out);
    while (done < n) {
        if (s->at == s->len) {
            // Large reads go straight through.
            if (n - done >= s->buf.size()) {
                ssize_t r = ::read(s->fd, o + done, n - done);
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) return done ? static_cast<int>(done) : -1;
                if (r == 0) break;
                done += static_cast<std::size_t>(r);
                s->pos += static_cast<uint64_t>(r);
                continue;
            }
            ssize_t r = ::read(s->fd, s->buf.data(), s->buf.size());
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return done ? static_cast<int>(done) : -1;
            if (r == 0) break;
            s->at = 0;
            s->len = static_cast<std::size_t>(r);
        }
        std::size_t k = std::min(n - done, s->len - s->at);
        std::memcpy(o + done, s->buf.data() + s->at, k);
        s->at += k;
        done += k;
        s->pos += k;
    }
    return static_cast<int>(done);
}

int sskip(void* h, size_t n) {
    Stream* s = static_cast<Stream*>(h);
    std::size_t inbuf = s->len - s->at;
    if (n <= inbuf) {
        s->at += n;
    } else {
        if (lseek(s->fd, static_cast<off_t>(n - inbuf), SEEK_CUR) < 0) return 0;
        s->at = s->len = 0;
    }
    s->pos += n;
    return 1;
}

void sclose(void*) {}

const LHAInputStreamType STREAMTYPE = {sread, sskip, sclose};

// One member as the walk meets it.
struct Member {
    uint64_t start = 0, end = 0;  // its header and data in the file
    std::string whole;            // the stored path, Shift_JIS, "\\" separated
    const LHAFileHeader* h = nullptr;
    bool isdir() const { return std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) == 0; }
};

// The stored path as the program's lister reads the header bytes.
std::string wholeof(const LHAFileHeader* h) {
    MemSource src(h->raw_data, h->raw_data_len);
    std::string whole;
    bool found = false;
    lzh_walk(src, [&](const LzhHeader& m) {
        whole = m.whole;
        found = true;
        return false;
    });
    if (found) return whole;
    std::string s = h->path ? h->path : "";
    if (h->filename) s += h->filename;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

// Walks the archive; f(member, reader) for each. False when the file
// cannot be opened (said).
template <class F>
bool walk(const std::string& path, F f) {
    Stream s;
    s.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (s.fd < 0) {
        say("cannot open " + shown(path) + ": " + std::strerror(errno));
        return false;
    }
    LHAInputStream* in = lha_input_stream_new(&STREAMTYPE, &s);
    LHAReader* r = in ? lha_reader_new(in) : nullptr;
    if (!r) {
        say("cannot read " + shown(path));
        if (in) lha_input_stream_free(in);
        ::close(s.fd);
        return false;
    }
    lha_reader_set_dir_policy(r, LHA_READER_DIR_PLAIN);
    while (LHAFileHeader* h = lha_reader_next_file(r)) {
        Member m;
        m.h = h;
        m.start = s.pos - h->raw_data_len;
        m.end = s.pos + h->compressed_length;
        m.whole = wholeof(h);
        if (!f(m, r)) break;
    }
    lha_reader_free(r);
    lha_input_stream_free(in);
    ::close(s.fd);
    return true;
}

// "\\" and "/" both as "\\", Shift_JIS-aware.
std::string backslashed(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (iskanji(c) && i + 1 < s.size()) {
            out += s.substr(i, 2);
            ++i;
        } else {
            out += c == '/' ? '\\' : static_cast<char>(c);
        }
    }
    return out;
}

// The member names asked for, as stored paths: response-file lines are
// stored paths already; a name on the command line is host text, made
// absolute from the current directory when it came as a name (the
// directory is taken off again).
struct Wanted {
    std::string key;      // exact stored path (response files)
    std::string loose;    // "\\"-separated Shift_JIS form (command line)
    std::string hosttext; // the command-line name as host text
    std::string display;
    bool found = false;
};

std::vector<Wanted> wanted(const std::vector<Name>& names) {
    std::vector<Wanted> w;
    for (const Name& n : names) {
        Wanted x;
        if (n.fromresp) {
            x.key = n.text;
            x.display = host::sjis_to_utf8(n.text);
        } else {
            x.hosttext = offcwd(n.text);
            x.loose = backslashed(host::utf8_to_sjis(x.hosttext, true));
            x.display = n.text;
        }
        w.push_back(x);
    }
    return w;
}

// `u8`: the path read as UTF-8, when it reads so.
bool matches(const Wanted& w, const std::string& whole, const std::string& u8) {
    if (!w.key.empty()) return w.key == whole;
    return backslashed(whole) == w.loose || (!u8.empty() && backslashed(u8) == backslashed(w.hosttext));
}

// Which members a command takes: all when no names were given.
bool taken(std::vector<Wanted>& w, const std::string& whole, const std::string& u8 = std::string()) {
    if (w.empty()) return true;
    bool any = false;
    for (Wanted& x : w)
        if (matches(x, whole, u8)) x.found = any = true;
    return any;
}

bool unmatched(const std::vector<Wanted>& w) {
    bool any = false;
    for (const Wanted& x : w)
        if (!x.found) {
            say(shown(x.display) + ": no such member");
            any = true;
        }
    return any;
}

// ---- Extracting ----

// The archive's bytes for the header walk, read where it asks.
class FdSource : public ByteSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    std::size_t readat(uint64_t off, void* buf, std::size_t n) override {
        std::size_t done = 0;
        while (done < n) {
            ssize_t r = pread(fd_, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(off + done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            done += static_cast<std::size_t>(r);
        }
        return done;
    }
    uint64_t size() override {
        struct stat st;
        return fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }

private:
    int fd_;
};

// The packed bytes of one member, as the decoder asks for them (a few
// bytes at a time): read from the archive in large blocks.
struct Packed {
    int fd;
    uint64_t at, end;
    std::vector<unsigned char> buf = std::vector<unsigned char>(1 << 16);
    std::size_t from = 0, len = 0;
};

size_t readpacked(void* out, size_t n, void* user) {
    Packed* p = static_cast<Packed*>(user);
    if (p->from == p->len) {
        if (p->at >= p->end) return 0;
        std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(p->buf.size(), p->end - p->at));
        ssize_t r;
        do r = pread(p->fd, p->buf.data(), want, static_cast<off_t>(p->at));
        while (r < 0 && errno == EINTR);
        if (r <= 0) return 0;
        p->at += static_cast<uint64_t>(r);
        p->from = 0;
        p->len = static_cast<std::size_t>(r);
    }
    std::size_t k = std::min(n, p->len - p->from);
    std::memcpy(out, p->buf.data() + p->from, k);
    p->from += k;
    return k;
}

uint32_t be32(const unsigned char* b) {
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
}

// A Macintosh member (system 'm') is stored as a MacBinary file: a header
// of 128 bytes, the data fork, the resource fork. When it has no resource
// fork, the file written is the data fork alone: the bytes to skip and
// to keep; false when the data are no such file (written whole).
bool macbinary(const LzhHeader& h, const unsigned char* b, std::size_t n, uint64_t& keep) {
    if (h.os != 'm' || n < 128 || h.size < 128) return false;
    if (b[0] != 0 || b[1] < 1 || b[1] > 63 || b[74] != 0 || b[82] != 0) return false;
    uint32_t datalen = be32(b + 83), rsrclen = be32(b + 87);
    if (rsrclen != 0 || datalen > h.size - 128) return false;
    keep = datalen;
    return true;
}

// Decodes one member into fd: its whole original bytes checked against
// the header's size and CRC, never more written than the header says.
// The reason when it fails, empty when it is whole.
// `written`: the file's name, for a write that fails.
std::string decode(int archfd, const LzhHeader& h, int fd, const std::string& written) {
    LHADecoderType* type = lha_decoder_for_name(const_cast<char*>(h.method));
    if (!type) return std::string("the method ") + h.method + " is not one this LHA knows";
    Packed p{archfd, h.data, h.data + h.packed, std::vector<unsigned char>(1 << 16), 0, 0};
    LHADecoder* d = lha_decoder_new(type, readpacked, &p, static_cast<size_t>(h.size));
    if (!d) return "out of memory";
    std::vector<unsigned char> buf(1 << 16);
    uint16_t crc = 0;
    uint64_t total = 0, skip = 0, keep = UINT64_MAX;
    bool first = true;
    std::string why;
    for (;;) {
        std::size_t n = lha_decoder_read(d, buf.data(), buf.size());
        if (!n) break;
        crc = crc16(crc, buf.data(), n);
        total += n;
        const unsigned char* q = buf.data();
        if (first) {
            first = false;
            if (macbinary(h, q, n, keep)) skip = 128;
        }
        std::size_t k = static_cast<std::size_t>(std::min<uint64_t>(skip, n));
        skip -= k;
        std::size_t w = static_cast<std::size_t>(std::min<uint64_t>(n - k, keep));
        keep -= w;
        if (w && !writeall(fd, q + k, w)) {
            why = "cannot write " + written + ": " + std::strerror(errno);
            break;
        }
    }
    lha_decoder_free(d);
    if (!why.empty()) return why;
    if (total != h.size)
        return "damaged data (" + std::string(h.method) + "): " + std::to_string(total) + " of " +
               std::to_string(h.size) + " bytes decoded";
    if (h.hascrc && crc != h.crc) return "damaged data (" + std::string(h.method) + "): CRC mismatch";
    return std::string();
}

int extract(const std::string& archive, const std::string& outdir, bool keepdirs, Exists policy,
            const std::vector<Name>& names) {
    std::vector<Wanted> w = wanted(names);
    int archfd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (archfd < 0) fail("cannot open " + shown(archive) + ": " + std::strerror(errno));
    struct stat ast;
    if (fstat(archfd, &ast) != 0 || !S_ISREG(ast.st_mode)) fail(shown(archive) + " is not an archive: nothing extracted");
    // The members are the ones the program's own lister finds, each
    // written whole or named with the reason it is not.
    std::vector<LzhHeader> hs;
    FdSource src(archfd);
    lzh_walk(src, [&](const LzhHeader& h) {
        hs.push_back(h);
        return true;
    });
    if (hs.empty()) fail("no members found in " + shown(archive) + ": nothing extracted");
    Output out(outdir, policy);
    bool bad = false;
    for (const LzhHeader& h : hs) {
        if (!taken(w, h.whole, lzhname_kind(h) == NAME_UTF8 ? h.whole : std::string())) continue;
        bool dropped = false;
        // A UTF-8 path keeps its bytes, a Shift_JIS one is decoded, and
        // one that reads as neither keeps its bytes too (split as
        // Shift_JIS, the reading it failed).
        NameKind kind = lzhname_kind(h);
        std::vector<std::string> parts = safeparts(h.whole, kind != NAME_UTF8, dropped);
        if (kind == NAME_SJIS)
            for (std::string& p : parts) p = host::sjis_to_utf8(p);
        std::string name = shown(kind == NAME_SJIS ? host::sjis_to_utf8(h.whole) : h.whole);
        if (kind == NAME_RAW) say(name + ": the name is neither Shift_JIS nor UTF-8: written under its stored bytes");
        bool isdir = std::strcmp(h.method, LHA_COMPRESS_TYPE_DIR) == 0;
        if (isdir && h.whole.find('|') != std::string::npos) {
            say(name + ": a symbolic link: not extracted");
            bad = true;
            continue;
        }
        if (isdir) {
            if (keepdirs && !parts.empty() && !out.mkdirs(parts)) bad = true;
            continue;
        }
        if (parts.empty()) {
            say(name + ": no file name: not extracted");
            bad = true;
            continue;
        }
        if (!keepdirs) parts.erase(parts.begin(), parts.end() - 1);
        else if (dropped) say(name + ": written as " + out.where(parts) + " (root and \"..\" parts dropped)");
        // A member without a time keeps the time it is written at.
        time_t mtime = h.level == 2 ? (h.stamp ? static_cast<time_t>(h.stamp) : NOTIME)
                                    : (h.date ? dostime(h.date, h.time) : NOTIME);
        int fd = out.begin(parts, mtime, h.size);
        if (fd < 0) {
            if (out.failed()) bad = true;
            continue;
        }
        std::string why = decode(archfd, h, fd, out.where(parts));
        if (why.compare(0, 13, "cannot write ") == 0) say(why);
        else if (!why.empty()) say(name + ": " + why + ": not extracted");
        else if (h.unixmode >= 0) out.executable((h.unixmode & 0100) != 0);
        if (!out.finish(parts, why.empty())) bad = true;
    }
    ::close(archfd);
    std::fflush(stdout);
    if (unmatched(w)) bad = true;
    return bad ? 1 : 0;
}

// ---- Listing ----

int list(const std::string& archive) {
    print(" %-10s %10s %5s  %-16s %-7s %s\n", "size", "packed", "ratio", "date", "method", "name");
    print(" ---------- ---------- -----  ---------------- ------- --------------------\n");
    unsigned long count = 0;
    unsigned long long size = 0, packed = 0;
    bool ok = walk(archive, [&](Member& m, LHAReader*) {
        unsigned ratio = m.h->length ? static_cast<unsigned>(m.h->compressed_length * 100 / m.h->length) : 100;
        print(" %10zu %10zu %4u%%  %-16s %-7s %s\n", m.h->length, m.h->compressed_length, ratio,
                    listtime(static_cast<time_t>(m.h->timestamp)).c_str(),
                    m.h->compress_method, shown(host::sjis_to_utf8(m.whole)).c_str());
        ++count;
        size += m.h->length;
        packed += m.h->compressed_length;
        return true;
    });
    print(" ---------- ---------- -----  ---------------- ------- --------------------\n");
    print(" %10llu %10llu        %lu members\n", size, packed, count);
    if (ok && !count) say("no members found in " + shown(archive));
    return ok && count ? 0 : 1;
}

// ---- Rewriting: the archive copied with members left out or put in ----

struct Piece {
    std::string file;  // where the bytes are
    uint64_t from = 0, to = 0;
};

// Writes the pieces to `dest` (a new file), the new form of `archive`;
// false (said, naming the archive or the file that could not be read) on
// failure.
bool writepieces(const std::vector<Piece>& pieces, const std::string& dest, mode_t mode, const std::string& archive) {
    std::string why;
    auto writefail = [&]() {
        if (why.empty()) why = "cannot write the new " + shown(archive) + ": " + std::strerror(errno);
        return false;
    };
    auto readfail = [&](const std::string& f, int e) {
        if (why.empty()) why = "cannot read " + shown(f) + ": " + (e ? std::strerror(e) : "cut short");
        return false;
    };
    int out = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        writefail();
        say(why + ": not changed");
        return false;
    }
    std::vector<char> buf(1 << 16);
    bool ok = true;
    std::map<std::string, int> open;
    for (const Piece& p : pieces) {
        int& fd = open[p.file];
        if (!fd) fd = ::open(p.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ok = readfail(p.file, errno);
            break;
        }
        uint64_t at = p.from;
        while (ok && at < p.to) {
            std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(buf.size(), p.to - at));
            ssize_t r = pread(fd, buf.data(), want, static_cast<off_t>(at));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) ok = readfail(p.file, r < 0 ? errno : 0);
            else if (!writeall(out, buf.data(), static_cast<std::size_t>(r))) ok = writefail();
            at += r > 0 ? static_cast<uint64_t>(r) : 0;
        }
        if (!ok) break;
    }
    for (auto& [f, fd] : open)
        if (fd > 0) ::close(fd);
    if (ok && fsync(out) != 0) ok = writefail();
    if (::close(out) != 0 && ok) ok = writefail();
    if (!ok) say(why + ": not changed");
    return ok;
}

uint64_t filesize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

int remove_members(const std::string& archive, const std::vector<Name>& names) {
    if (names.empty()) fail("no member named to delete");
    std::vector<Wanted> w = wanted(names);
    ArchiveLock lock(archive);
    std::vector<Piece> pieces;
    std::vector<std::string> deleted;
    uint64_t at = 0;
    unsigned kept = 0, gone = 0;
    // Said once the archive is without them, never before.
    auto saydeleted = [&]() {
        for (const std::string& d : deleted) print("deleted %s\n", shown(host::sjis_to_utf8(d)).c_str());
        std::fflush(stdout);
    };
    bool ok = walk(archive, [&](Member& m, LHAReader*) {
        if (taken(w, m.whole)) {
            if (m.start > at) pieces.push_back(Piece{archive, at, m.start});
            at = m.end;
            deleted.push_back(m.whole);
            ++gone;
        } else {
            ++kept;
        }
        return true;
    });
    if (!ok) return 1;
    bool missing = unmatched(w);
    if (!gone) return 1;
    uint64_t size = filesize(archive);
    if (at < size) pieces.push_back(Piece{archive, at, size});
    WorkCopy copy(archive, "new.lzh", false);
    if (!kept) {
        // No member is left: the archive goes, as LHA did it.
        if (!copy.removearchive()) return 1;
        saydeleted();
        say("no member is left: " + shown(archive) + " removed");
        return missing ? 1 : 0;
    }
    if (!writepieces(pieces, copy.path(), copy.mode(), archive) || !copy.commit()) return 1;
    saydeleted();
    return missing ? 1 : 0;
}

// ---- Packing ----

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

// `storeas`: the store-back of one edited file under a member's stored
// path (see takestoreas), or null.
int pack(char cmd, const std::string& archivearg, const std::string& switches, bool lharc,
         const std::vector<Name>& names, const std::string* storeas) {
    bool recursive = switchlevel(switches, 'r') == 2;
    bool withpaths = switchlevel(switches, 'x') >= 1 || recursive;
    bool store = switchlevel(switches, 'z') >= 1;
    bool hidden = switchlevel(switches, 'a') >= 1;
    bool move = cmd == 'm';
    bool update = cmd == 'u' || cmd == 'm';

    onedrive(archivearg, "nothing packed");
    std::string archive = absolute(archivearg);
    struct stat ast{};
    bool exists = stat(archive.c_str(), &ast) == 0;
    if (!exists && !haslzhext(archive)) {
        archive += ".lzh";
    }
    // What the archive is, is known only under the lock.
    ArchiveLock lock(archive);
    exists = stat(archive.c_str(), &ast) == 0;

    // The files, as given or the current directory's tree. `walked`: the
    // file was met in a tree, not named.
    std::vector<std::string> files;
    std::vector<bool> walked;
    bool refused = false, missing = false;
    auto gather = [&](const std::string& dir, const std::string& rel) {
        std::vector<std::string> sub;
        if (!walktree(dir, rel, hidden, ast, sub)) missing = true;
        files.insert(files.end(), sub.begin(), sub.end());
        walked.resize(files.size(), true);
    };
    if (names.empty()) {
        if (!recursive) fail("no file named to pack");
        gather(".", "");
    } else {
        for (const Name& n : names) {
            std::string p = n.host();
            struct stat st;
            if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                if (recursive) gather(p, p);
                else say(shown(p) + ": a directory: not packed");
                continue;
            }
            files.push_back(p);
            walked.push_back(false);
        }
    }
    std::vector<Source> src;
    std::string cwd = cwdprefix();
    for (std::size_t fi = 0; fi < files.size(); ++fi) {
        const std::string& f = files[fi];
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
            say(shown(f) + ": larger than 4 GiB, more than an LZH archive holds: nothing packed");
            refused = true;
            continue;
        }
        if (storeas) {
            // Under the member's own stored path, or not at all.
            s.sj = *storeas;
            s.stored = host::sjis_to_utf8(*storeas);
            src.push_back(s);
            continue;
        }
        std::string rel = f;
        if (!rel.empty() && rel[0] == '/') {
            if (withpaths && rel.compare(0, cwd.size(), cwd) == 0) rel = rel.substr(cwd.size());
            while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
        }
        while (rel.compare(0, 2, "./") == 0) rel.erase(0, 2);
        s.stored = withpaths ? rel : basename_of(rel);
        std::string sj;
        std::string why;  // why the name cannot be stored
        bool odd = false;
        std::vector<std::string> pieces = splitat(s.stored, "/");
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const std::string& part = pieces[k];
            if (part.empty() || part == "." || part == "..") {
                why = "a path with \"..\" cannot be stored";
                break;
            }
            // A name that reads as neither UTF-8 nor Shift_JIS goes in under
            // its own bytes, as extraction writes such a name back.
            if (!validutf8(part) && !host::sjis_hostname(part) && part.find('\\') == std::string::npos) {
                odd = true;
                s.sj += (s.sj.empty() ? "" : "\\") + part;
                continue;
            }
            // A name that is Shift_JIS bytes on disk is stored as those bytes.
            std::string u8 = host::sjis_hostname(part) ? host::sjis_to_utf8(part) : part;
            if (!cp932form(u8, sj) || (u8 != part && sj != part)) {
                why = "Shift_JIS cannot hold this name";
                break;
            }
            s.sj += (s.sj.empty() ? "" : "\\") + sj;
        }
        if (!why.empty()) {
            // Met in a tree, the file is left out and the others go in;
            // named, it stops the command.
            say(shown(f) + ": " + why + (walked[fi] ? ": not packed" : ": nothing packed"));
            (walked[fi] ? missing : refused) = true;
            continue;
        }
        if (odd) say(shown(f) + ": the name is neither UTF-8 nor Shift_JIS: stored under its own bytes");
        src.push_back(s);
    }
    if (refused && !src.empty()) fail("nothing packed, " + shown(archive) + " not changed");
    if (src.empty()) fail(refused || missing ? "nothing packed" : "no file to pack");

    // The archive's members as they are.
    struct Old {
        uint64_t start, end;
        std::string whole;
        time_t stamp;
        uint16_t crc;
        std::size_t length;
    };
    std::vector<Old> old;
    uint64_t oldsize = 0;
    if (exists) {
        bool lzh = walk(archive, [&](Member& m, LHAReader*) {
            old.push_back(Old{m.start, m.end, m.whole, static_cast<time_t>(m.h->timestamp), m.h->crc, m.h->length});
            return true;
        });
        if (!lzh) return 1;
        oldsize = filesize(archive);
        if (old.empty() && oldsize > 1) fail(shown(archive) + " is not an LZH archive: not changed");
    }
    std::map<std::string, std::size_t> byname;
    for (std::size_t k = 0; k < old.size(); ++k) byname[old[k].whole] = k;

    // Update: only files newer than their member. Moving, a file that is
    // not newer but whose bytes the member holds already goes too (an
    // edited member left unchanged).
    std::vector<Source> todo;
    std::vector<std::string> stored;
    std::set<std::string> seen;
    for (Source& s : src) {
        if (!seen.insert(s.sj).second) continue;
        auto it = byname.find(s.sj);
        if (storeas) {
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
        if (update && it != byname.end() && s.st.st_mtime <= old[it->second].stamp + 1) {
            // Only a move needs the file's bytes read.
            uint16_t c = 0;
            uint64_t n = 0;
            const Old& o = old[it->second];
            if (move && filecrc16(s.path, c, n) && c == o.crc && n == o.length && sameasmember(archive, o.whole, s.path)) {
                stored.push_back(s.path);
                print("%s: the same as its member\n", readable(s.stored).c_str());
            } else {
                print("%s: not newer than its member: not packed\n", readable(s.stored).c_str());
            }
            continue;
        }
        todo.push_back(s);
    }
    auto removestored = [&]() {
        for (const std::string& f : stored)
            if (::unlink(f.c_str()) != 0) say(shown(f) + ": cannot be removed: " + std::strerror(errno));
    };
    if (todo.empty()) {
        removestored();
        std::fflush(stdout);
        return missing ? 1 : 0;
    }

    // The new members go into a file of their own, then into the archive.
    WorkCopy work(archive, "out.lzh", false);
    std::string fresh = dirname_of(work.path()) + "/new.lzh";
    {
        int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) fail("cannot write beside " + shown(archive) + ": " + std::strerror(errno) + ": not changed");
        MemberWriter w(fd);
        for (const Source& s : todo) {
            Packing r = packone(s, w, store, lharc ? 0 : 1);
            if (r == Packing::unread) fail("cannot read " + shown(s.path) + ": " + std::strerror(errno) + ": nothing packed");
            if (r == Packing::unwritten)
                fail("cannot write beside " + shown(archive) + ": " + std::strerror(errno) + ": not changed");
            if (r == Packing::toolong) fail(shown(s.path) + ": the path is too long for an LZH header: nothing packed");
            if (r == Packing::changed) fail(shown(s.path) + ": changed while it was packed: nothing packed");
            if (r == Packing::toolarge)
                fail(shown(s.path) + ": larger than 4 GiB, more than an LZH archive holds: nothing packed");
        }
        if (!w.flush()) errno = w.error();
        if (!w.ok() || ::close(fd) != 0)
            fail("cannot write beside " + shown(archive) + ": " + std::strerror(errno) + ": not changed");
    }

    // Every file must be in it, with its bytes.
    struct Made {
        uint64_t start, end;
        uint16_t crc;
        uint64_t length;
    };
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
    // A move takes the files away: the new members are decoded first, each
    // byte checked against its header's size and CRC.
    if (move) {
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
        if (bad.empty() && read != todo.size()) bad = "a new member";
        if (!bad.empty()) fail(bad + ": does not read back: " + shown(archive) + " not changed");
    }

    // The archive anew: its members in place, a replaced one where it was,
    // the new ones at the end, then the end mark.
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
    // What followed the members (the end mark) stays; a new archive gets one.
    const char endmark = 0;
    std::string endfile = dirname_of(work.path()) + "/end";
    if (!exists || at >= oldsize) {
        int fd = ::open(endfile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || !writeall(fd, &endmark, 1) || ::close(fd) != 0)
            fail("cannot write beside " + shown(archive) + ": " + std::strerror(errno) + ": not changed");
        pieces.push_back(Piece{endfile, 0, 1});
    } else {
        pieces.push_back(Piece{archive, at, oldsize});
    }
    if (!writepieces(pieces, work.path(), work.mode(), archive) || !work.commit()) return 1;
    for (const Source& s : todo) print("%s\n", readable(s.stored).c_str());

    // Moving: the files that are in the archive now go.
    if (move) {
        for (const Source& s : todo) stored.push_back(s.path);
        removestored();
    }
    std::fflush(stdout);
    return missing ? 1 : 0;
}

}  // namespace

int lha_main(int argc, char** argv) {
    std::string storeas;
    bool back = takestoreas(argc, argv, storeas);
    if (argc < 3) fail("usage: LHA command [-switches] archive [directory/] [names or @file]");
    // The command word, the switch groups, then the archive.
    DosLine l = readline(argc, argv, Form::Word);
    const std::string& cmd = l.command, &switches = l.switches, &archive = l.archive;
    char c = cmd.size() == 1 ? static_cast<char>(cmd[0] | 0x20) : 0;
    if (!l.hasarchive) fail("no archive named");
    int i = l.next;
    bool lharc = switchlevel(switches, 'o') >= 1;
    switch (c) {
    case 'e':
    case 'x': {
        std::string outdir = ".";
        if (i < argc && isoutdir(argv[i])) outdir = argv[i++];
        Exists policy = switchlevel(switches, 'm') >= 1 ? Exists::Overwrite : Exists::Ask;
        return extract(archive, outdir, c == 'x', policy, namesof(argv, i, argc));
    }
    case 'l':
    case 'v': return list(archive);
    case 'd': return remove_members(archive, namesof(argv, i, argc));
    case 'a':
    case 'u':
    case 'm': {
        std::vector<Name> names = namesof(argv, i, argc);
        if (back && names.size() != 1) fail("-as= stores back one file: nothing stored");
        return pack(c, archive, switches, lharc, names, back ? &storeas : nullptr);
    }
    default: fail("unknown command " + shown(cmd) + " (a, u, m, d, e, x, l)");
    }
}

}  // namespace adapt
