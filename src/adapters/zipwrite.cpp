#include "zipwrite.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "common.h"

namespace adapt {

namespace {

void put16(std::string& o, uint32_t v) {
    o += static_cast<char>(v & 0xFF);
    o += static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& o, uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}
void set32(std::string& o, std::size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) o[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k) & 0xFF);
}
uint32_t get32(const std::string& s, std::size_t at) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint64_t ZIP32 = 0xFFFFFFFFull;

// The writing of one archive: every failure is said once and ends it.
struct Writer {
    int in = -1, out = -1;
    uint64_t at = 0;  // bytes written
    std::string why;

    bool put(const void* p, std::size_t n) {
        if (!writeall(out, p, n)) return writefail();
        at += n;
        return true;
    }
    bool put(const std::string& s) { return put(s.data(), s.size()); }
    bool writefail() { return fail("cannot write the new archive: " + std::string(std::strerror(errno))); }
    bool fail(const std::string& w) {
        if (why.empty()) why = w;
        return false;
    }
    // Bytes [from, to) of the archive.
    bool copy(uint64_t from, uint64_t to) {
        std::vector<char> buf(1 << 16);
        while (from < to) {
            std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(buf.size(), to - from));
            ssize_t r = pread(in, buf.data(), want, static_cast<off_t>(from));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return fail("cannot read the archive: " + std::string(r < 0 ? std::strerror(errno) : "cut short"));
            if (!put(buf.data(), static_cast<std::size_t>(r))) return false;
            from += static_cast<uint64_t>(r);
        }
        return true;
    }
    // A new member from its file: the local header, then its bytes
    // deflated as they are read; the header's sizes and CRC are filled in
    // once they are known. Its central record goes to `cd`.
    bool add(const ZipAdd& a, std::string& cd) {
        int fd = ::open(a.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail(shown(a.file) + ": cannot be read: " + std::strerror(errno));
        struct stat st;
        fstat(fd, &st);
        // An empty file, or one asked to go in without compression, is
        // stored (method 0): its bytes as they are.
        // So is one that deflating might make larger than a member holds
        // (data that does not compress grows a little).
        bool stored = st.st_size == 0 || a.stored || compressBound(static_cast<uLong>(st.st_size)) > ZIP32 - 1;
        uint16_t method = stored ? 0 : 8;
        uint32_t dos = zipdostime(a.mtime);
        uint64_t start = at;
        if (start >= ZIP32) {
            ::close(fd);
            return fail("the archive would pass 4 GiB, more than it holds without ZIP64 records");
        }
        std::string lh = "PK\3\4";
        put16(lh, 20), put16(lh, a.flags), put16(lh, method), put16(lh, dos & 0xFFFF);
        put16(lh, dos >> 16);
        put32(lh, 0), put32(lh, 0), put32(lh, 0);
        put16(lh, static_cast<uint32_t>(a.raw.size())), put16(lh, static_cast<uint32_t>(a.extra.size()));
        lh += a.raw + a.extra;
        if (!put(lh)) {
            ::close(fd);
            return false;
        }
        z_stream z{};
        if (!stored && deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            ::close(fd);
            return fail("cannot start deflating");
        }
        std::vector<unsigned char> ibuf(1 << 16), obuf(1 << 16);
        uLong crc = crc32(0, nullptr, 0);
        uint64_t size = 0, packed = 0;
        bool ok = true;
        for (bool last = false; ok && !last;) {
            ssize_t r = ::read(fd, ibuf.data(), ibuf.size());
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                ok = fail(shown(a.file) + ": cannot be read: " + std::strerror(errno));
                break;
            }
            last = r == 0;
            crc = crc32(crc, ibuf.data(), static_cast<uInt>(r));
            size += static_cast<uint64_t>(r);
            if (stored) {
                packed += static_cast<uint64_t>(r);
                if (r && !put(ibuf.data(), static_cast<std::size_t>(r))) ok = false;
                continue;
            }
            z.next_in = ibuf.data();
            z.avail_in = static_cast<uInt>(r);
            do {
                z.next_out = obuf.data();
                z.avail_out = static_cast<uInt>(obuf.size());
                deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                std::size_t n = obuf.size() - z.avail_out;
                packed += n;
                if (n && !put(obuf.data(), n)) ok = false;
            } while (ok && z.avail_out == 0);
        }
        if (!stored) deflateEnd(&z);
        ::close(fd);
        if (!ok) return false;
        // The file grew while it was read.
        if (size > ZIP32 - 1 || packed > ZIP32 - 1)
            return fail(shown(a.file) + ": more than the " + std::to_string(ZIP32 - 1) +
                        " bytes a ZIP member holds without ZIP64 records");
        std::string sizes;
        put32(sizes, static_cast<uint32_t>(crc)), put32(sizes, static_cast<uint32_t>(packed)),
            put32(sizes, static_cast<uint32_t>(size));
        if (pwrite(out, sizes.data(), sizes.size(), static_cast<off_t>(start + 14)) != 12) return writefail();
        cd = "PK\1\2";
        put16(cd, a.madeby), put16(cd, 20), put16(cd, a.flags), put16(cd, method), put16(cd, dos & 0xFFFF);
        put16(cd, dos >> 16);
        cd += sizes;
        put16(cd, static_cast<uint32_t>(a.raw.size())), put16(cd, static_cast<uint32_t>(a.extra.size())), put16(cd, 0);
        put16(cd, 0), put16(cd, a.iattr), put32(cd, a.eattr), put32(cd, static_cast<uint32_t>(start));
        cd += a.raw + a.extra;
        return true;
    }
};

}  // namespace

uint32_t zipdostime(time_t t) {
    t += t & 1;
    struct tm tmv{};
    if (!localtime_r(&t, &tmv) || tmv.tm_year < 80) return (1u << 5 | 1u) << 16;
    if (tmv.tm_year > 207) tmv.tm_year = 207;
    uint32_t date = static_cast<uint32_t>((tmv.tm_year - 80) << 9 | (tmv.tm_mon + 1) << 5 | tmv.tm_mday);
    uint32_t time = static_cast<uint32_t>(tmv.tm_hour << 11 | tmv.tm_min << 5 | tmv.tm_sec / 2);
    return date << 16 | time;
}

bool zipwrite(const std::string& archive, const ZipLayout& layout, const std::vector<ZipSlot>& slots,
              const std::string& dest, mode_t mode, const std::string& target) {
    std::string after = shown(target) + (archive.empty() ? " not made" : " not changed");
    Writer w;
    if (!archive.empty()) {
        w.in = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        if (w.in < 0) {
            say("cannot open " + shown(archive) + ": " + std::strerror(errno));
            return false;
        }
    }
    // Each member runs from its local header to the next one (or to the
    // central directory): two at one place, or one that is no local
    // header, cannot be copied apart.
    std::vector<uint64_t> offs = layout.offsets;
    std::sort(offs.begin(), offs.end());
    bool sound = std::adjacent_find(offs.begin(), offs.end()) == offs.end() &&
                 (offs.empty() || offs.back() < layout.cdat);
    for (std::size_t i = 0; sound && i < offs.size(); ++i) {
        char sig[4];
        sound = pread(w.in, sig, 4, static_cast<off_t>(offs[i])) == 4 && std::memcmp(sig, "PK\3\4", 4) == 0;
    }
    if (!sound) {
        say(shown(archive) + ": its members overlap or do not lie where its directory says: not changed");
        if (w.in >= 0) ::close(w.in);
        return false;
    }
    w.out = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (w.out < 0) {
        say("cannot write the new archive: " + std::string(std::strerror(errno)) + ": " + after);
        if (w.in >= 0) ::close(w.in);
        return false;
    }
    bool ok = true;
    // What lies before the first member (a self-extractor's program).
    if (w.in >= 0) ok = w.copy(0, offs.empty() ? layout.cdat : offs.front());
    std::string cdir;
    for (std::size_t s = 0; ok && s < slots.size(); ++s) {
        const ZipSlot& sl = slots[s];
        std::string cd;
        if (sl.isnew) {
            ok = w.add(sl.add, cd);
        } else {
            auto next = std::upper_bound(offs.begin(), offs.end(), sl.offset);
            uint64_t end = next == offs.end() ? layout.cdat : *next;
            cd = sl.cd;
            if (w.at >= ZIP32 || cd.size() < 46 || get32(cd, 42) == ZIP32) {
                ok = w.fail("the archive would need ZIP64 records");
                break;
            }
            set32(cd, 42, static_cast<uint32_t>(w.at));
            ok = w.copy(sl.offset, end);
        }
        cdir += cd;
    }
    if (ok && (slots.size() > 0xFFFF || w.at >= ZIP32)) ok = w.fail("the archive would need ZIP64 records");
    if (ok) {
        std::string end = "PK\5\6";
        put16(end, 0), put16(end, 0), put16(end, static_cast<uint32_t>(slots.size()));
        put16(end, static_cast<uint32_t>(slots.size())), put32(end, static_cast<uint32_t>(cdir.size()));
        put32(end, static_cast<uint32_t>(w.at)), put16(end, static_cast<uint32_t>(layout.comment.size()));
        end += layout.comment;
        ok = w.put(cdir) && w.put(end);
    }
    if (ok && fsync(w.out) != 0) ok = w.writefail();
    if (::close(w.out) != 0 && ok) ok = w.writefail();
    if (w.in >= 0) ::close(w.in);
    if (!ok) {
        ::unlink(dest.c_str());
        say(w.why + ": " + after);
    }
    return ok;
}

}  // namespace adapt
