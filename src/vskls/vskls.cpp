// vskls ARCHIVE: lists the members of an LZH, LHA self-extracting, ARC/PAK
// or ZIP archive as the program reads them, one line per member, for
// scripts and checks. Fields, separated by one TAB: dir, name, size, date
// and time ("YYYY-MM-DD HH:MM:SS" from the DOS packed fields), attribute
// (two hex digits), the whole stored path. Texts are decoded from
// Shift_JIS to UTF-8; control bytes and units that do not decode are
// written as \xNN, so a line never holds a TAB, a newline or an escape
// sequence of its own.
//
// Exit code 0 when at least one member was listed, else 1.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../core/archive.h"
#include "../core/files.h"
#include "../core/sjis.h"
#include "../host/linuxdos.h"
#include "../host/sjconv.h"

namespace {

const char HEX[] = "0123456789ABCDEF";

void hexbyte(std::string& out, unsigned char c) {
    out += "\\x";
    out += HEX[c >> 4];
    out += HEX[c & 15];
}

// Shift_JIS text as UTF-8, one character at a time as iconv's CP932 reads
// it: a lead byte and the next byte form one character, other bytes stand
// alone. What does not decode, and every control byte, is \xNN; decoding
// goes on at the next byte.
void puttext(std::string& out, const char* s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        unsigned char c = *p;
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) hexbyte(out, c);
            else out += static_cast<char>(c);
            ++p;
            continue;
        }
        uint32_t cp = 0;
        std::size_t len = 1;
        if (iskanji(c)) {
            if (p[1]) {
                cp = host::sjis_char_to_unicode(static_cast<uint16_t>(c << 8 | p[1]));
                len = 2;
            }
        } else {
            cp = host::sjis_char_to_unicode(c);
        }
        if (cp) {
            host::put_utf8(out, cp);
            p += len;
        } else {
            hexbyte(out, c);
            ++p;
        }
    }
}

void putdec(std::string& out, uint32_t v) {
    char d[10];
    int n = 0;
    do {
        d[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) out += d[--n];
}

void put2(std::string& out, unsigned v) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

void putline(std::string& out, const FileEntry& e) {
    puttext(out, e.dir);
    out += '\t';
    puttext(out, e.name);
    out += '\t';
    putdec(out, e.size);
    out += '\t';
    putdec(out, 1980u + (e.date >> 9));
    out += '-';
    put2(out, e.date >> 5 & 15);
    out += '-';
    put2(out, e.date & 31);
    out += ' ';
    put2(out, e.time >> 11);
    out += ':';
    put2(out, e.time >> 5 & 63);
    out += ':';
    put2(out, (e.time & 31) * 2u);
    out += '\t';
    out += "0123456789abcdef"[e.attr >> 4];
    out += "0123456789abcdef"[e.attr & 15];
    out += '\t';
    puttext(out, e.whole.c_str());
    out += '\n';
}

bool writeall(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        ssize_t r = ::write(fd, s.data() + done, s.size() - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// One line on standard error; the file name with its control bytes shown
// as \xNN, so the message stays one line.
void complain(const char* what, const char* file, const char* why) {
    std::string m = "vskls: ";
    if (file) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(file); *p; ++p) {
            if (*p < 0x20 || *p == 0x7F) hexbyte(m, *p);
            else m += static_cast<char>(*p);
        }
        m += ": ";
    }
    m += what;
    if (why) {
        m += ": ";
        m += why;
    }
    m += '\n';
    writeall(2, m);
}

}  // namespace

int main(int argc, char** argv) {
    static host::LinuxDos dos_on_linux;
    dos::services = &dos_on_linux;
    // A listing leaves no terminal state behind: the usual signals end it,
    // and a closed pipe ends it quietly as it does any filter.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);

    if (argc != 2 || !argv[1][0]) {
        complain("usage: vskls ARCHIVE", nullptr, nullptr);
        return 1;
    }
    const char* arg = argv[1];
    int fd = ::open(arg, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        complain("cannot open", arg, std::strerror(errno));
        return 1;
    }
    struct stat st;
    bool isdir = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    if (isdir) {
        complain("cannot open", arg, "Is a directory");
        return 1;
    }

    std::string hostpath = arg;
    if (hostpath[0] != '/') {
        std::string cwd = dos_on_linux.host_cwd();
        hostpath = (cwd == "/" ? "" : cwd) + "/" + hostpath;
    }
    std::string dospath;
    if (!dos_on_linux.to_dos(hostpath, dospath)) {
        complain("cannot open", arg, "not on drive C:");
        return 1;
    }

    uint16_t count = 0;
    uint32_t total = 0;
    int full = 0;
    switch (arctype_of(dospath.c_str())) {
    case ARC_LZH:
    case ARC_SFX: full = kmls(&count, &total, dospath.c_str()); break;
    case ARC_PAK: full = pakls(&count, &total, dospath.c_str()); break;
    case ARC_ZIP: full = zipls(&count, &total, dospath.c_str()); break;
    default:
        complain("not an LZH, ARC or ZIP archive", arg, nullptr);
        return 1;
    }

    std::string out;
    out.reserve(static_cast<std::size_t>(count) * 64);
    for (uint16_t i = 0; i < count; ++i) putline(out, filetable[i]);
    if (!writeall(1, out)) {
        complain("cannot write the listing", nullptr, std::strerror(errno));
        return 1;
    }
    if (full) writeall(2, "limit: 1098\n");
    if (!count) complain("no members found", arg, nullptr);
    return count ? 0 : 1;
}
