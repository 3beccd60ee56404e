// Whole-file reads, copies and views of the files a member operation works
// on, through the DOS services.
#include "workfiles.h"

#include <cstdint>
#include <cstring>

#include "../../text/sjis.h"
#include "../../text/textform.h"
#include "tools.h"

namespace workfiles {

namespace {

// Reads up to n bytes from a handle (fewer only at its end); -1 on failure.
long readfull(int h, char* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        long r = dos::services->read(h, buf + got, n - got);
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long>(got);
}

}  // namespace

// A fingerprint of a file's bytes (FNV-1a over them, and their number),
// to tell an edited work file from one the editor left alone. Empty when
// the file cannot be read.
std::string fingerprint(const char* path) {
    int h = dos::services->open(path, dos::OPEN_READ);
    if (h < 0) return std::string();
    uint64_t hash = 14695981039346656037ull, size = 0;
    unsigned char buf[8192];
    long n;
    while ((n = dos::services->read(h, buf, sizeof buf)) > 0) {
        for (long i = 0; i < n; ++i) hash = (hash ^ buf[i]) * 1099511628211ull;
        size += static_cast<uint64_t>(n);
    }
    dos::services->close(h);
    if (n < 0) return std::string();
    return std::to_string(hash) + ":" + std::to_string(size);
}

// A Shift_JIS text file's UTF-8 view, made for the pager as a new file:
// under the file's own name in a private directory of its own where the
// platform has them (put into `space`, for the caller to remove), else
// under a VSK name in the work directory. Its name, or "" when the file
// is no such text or the copy cannot be made. The file itself is only
// read.
std::string viewcopy(const char* file, std::string& space) {
    int h = dos::services->open(file, dos::OPEN_READ);
    if (h < 0) return std::string();
    std::string buf(TEXTFORM_SAMPLE, '\0');
    long n = readfull(h, &buf[0], buf.size());
    char dir[PATHBUF];
    std::string copy;
    int out = -1;
    if (n > 0) {
        buf.resize(static_cast<std::size_t>(n));
        char probe;
        bool complete = static_cast<std::size_t>(n) < TEXTFORM_SAMPLE || readfull(h, &probe, 1) == 0;
        dos::services->seek(h, n, dos::SEEK_FROM_START);
        if (!is_cp932_text(buf, complete)) {
        } else if (dos::services->reach().privatework) {
            if (!dos::services->work_space(space)) space.clear();
            else if (space.size() + std::strlen(nameinpath(file)) < static_cast<std::size_t>(PATHBUF))
                copy = space + nameinpath(file);
        } else if (workdir(dir)) {
            copy = dos::services->tempname(dir);
        }
        if (!copy.empty()) out = dos::services->open(copy.c_str(), dos::OPEN_NEW);
    }
    bool ok = out >= 0;
    std::string carry;
    while (ok && n > 0) {
        std::string u8 = cp932_view(buf, carry, false);
        ok = dos::services->write(out, u8.data(), u8.size()) == static_cast<long>(u8.size());
        buf.resize(1 << 16);
        n = readfull(h, &buf[0], buf.size());
        if (n < 0) ok = false;
        else buf.resize(static_cast<std::size_t>(n));
    }
    if (ok) {
        std::string u8 = cp932_view("", carry, true);
        ok = dos::services->write(out, u8.data(), u8.size()) == static_cast<long>(u8.size());
    }
    dos::services->close(h);
    if (out >= 0) dos::services->close(out);
    if (!ok && !copy.empty() && out >= 0) dos::services->remove(copy.c_str());
    return ok ? copy : std::string();
}

// Everything in a file, up to EDIT_MOST bytes; false when it cannot be
// read or is longer (such a file is edited as it is).
constexpr std::size_t EDIT_MOST = 64u << 20;
bool readall(const char* path, std::string& out) {
    int h = dos::services->open(path, dos::OPEN_READ);
    if (h < 0) return false;
    out.clear();
    char buf[1 << 14];
    long n;
    while ((n = dos::services->read(h, buf, sizeof buf)) > 0 && out.size() <= EDIT_MOST)
        out.append(buf, static_cast<std::size_t>(n));
    dos::services->close(h);
    return n == 0 && out.size() <= EDIT_MOST;
}

// Copies a file to a new file `to`; false, with no copy left, when it
// cannot.
bool copyfile(const char* from, const char* to) {
    int in = dos::services->open(from, dos::OPEN_READ);
    if (in < 0) return false;
    int out = dos::services->open(to, dos::OPEN_NEW);
    bool ok = out >= 0;
    char buf[1 << 15];
    long n = 0;
    while (ok && (n = dos::services->read(in, buf, sizeof buf)) > 0)
        ok = dos::services->write(out, buf, static_cast<std::size_t>(n)) == n;
    if (n < 0) ok = false;
    dos::services->close(in);
    if (out >= 0) dos::services->close(out);
    if (!ok && out >= 0) dos::services->remove(to);
    return ok;
}

}  // namespace workfiles
