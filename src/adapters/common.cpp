#include "common.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "../core/sjis.h"
#include "../host/sjconv.h"

extern char** environ;

namespace adapt {

std::string tool = "ADAPTER";

namespace {

// The temporary file of the extraction under way, for the signal handler.
int g_tmpdir = -1;
char g_tmpname[64];
// The private directory of the working copy, removed on every way out.
std::string g_workdir;

bool isdirsep(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string selfdir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string s(buf, static_cast<std::size_t>(n));
    return s.substr(0, s.rfind('/'));
}

std::vector<std::string> splitat(const std::string& s, const char* seps) {
    std::vector<std::string> out;
    std::size_t i = 0;
    for (;;) {
        std::size_t j = s.find_first_of(seps, i);
        if (j == std::string::npos) {
            out.push_back(s.substr(i));
            return out;
        }
        out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
}

void linestart(int fd) {
    static bool started = false;
    if (started || fd < 0 || !isatty(fd)) return;
    started = true;
    if (fd == 1) std::fflush(stdout);
    writeall(fd, "\n", 1);
}

void print(const char* fmt, ...) {
    linestart(1);
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
}

void say(const std::string& what) {
    linestart(2);
    std::string line = tool + ": " + what + "\n";
    writeall(2, line.data(), line.size());
}

void fail(const std::string& what) {
    say(what);
    droptemp();
    std::exit(1);
}

std::string shown(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool writeall(int fd, const void* p, std::size_t n) {
    const char* q = static_cast<const char*>(p);
    while (n) {
        ssize_t r = ::write(fd, q, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        q += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

std::string findtool(const std::string& name) {
    const char* env = std::getenv("PATH");
    std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::string self = selfdir();
    for (std::string d : splitat(path, ":")) {
        if (d.empty() || d[0] != '/') continue;
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        if (d == self) continue;
        std::string cand = d + "/" + name;
        struct stat st;
        if (stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(cand.c_str(), X_OK) == 0) return cand;
    }
    return std::string();
}

int runtool(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& extraenv,
            int outfd, int infd) {
    // The tool, not this program, takes a Ctrl-C; this program cleans up
    // after it.
    struct sigaction ign{}, oldint{}, oldquit{};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGINT, &ign, &oldint);
    sigaction(SIGQUIT, &ign, &oldquit);
    // A tool that writes to the terminal itself starts on a line of its own.
    if (outfd < 0) linestart(1);
    linestart(2);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        for (const std::string& e : extraenv) {
            std::size_t eq = e.find('=');
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (outfd >= 0 && outfd != 1) dup2(outfd, 1);
        if (infd >= 0 && infd != 0) dup2(infd, 0);
        std::vector<char*> av;
        for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        execv(av[0], av.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    sigaction(SIGINT, &oldint, nullptr);
    sigaction(SIGQUIT, &oldquit, nullptr);
    if (pid < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runquiet(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& extraenv,
             bool noinput) {
    int devnull = ::open("/dev/null", (noinput ? O_RDWR : O_WRONLY) | O_CLOEXEC);
    int rc = runtool(argv, cwd, extraenv, devnull, noinput ? devnull : -1);
    if (devnull >= 0) ::close(devnull);
    return rc;
}

bool readfile(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ::close(fd);
            return false;
        }
        if (r == 0) break;
        out.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return true;
}

bool copyfile(const std::string& from, const std::string& to, mode_t mode, const struct stat* times) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    bool ok = out >= 0;
    std::vector<char> buf(1 << 16);
    while (ok) {
        ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) ok = false;
        if (r <= 0) break;
        ok = writeall(out, buf.data(), static_cast<std::size_t>(r));
    }
    if (ok && times) {
        struct timespec ts[2] = {times->st_atim, times->st_mtim};
        futimens(out, ts);
    }
    if (out >= 0 && ::close(out) != 0) ok = false;
    ::close(in);
    if (!ok && out >= 0) ::unlink(to.c_str());
    return ok;
}

bool fdcrc16(int fd, uint16_t& crc, uint64_t& size) {
    crc = 0;
    size = 0;
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        ssize_t r = ::read(fd, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) return true;
        crc = crc16(crc, buf.data(), static_cast<std::size_t>(r));
        size += static_cast<uint64_t>(r);
    }
}

bool filecrc16(const std::string& path, uint16_t& crc, uint64_t& size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fdcrc16(fd, crc, size);
    ::close(fd);
    return ok;
}

std::vector<std::string> readresp(const std::string& path) {
    std::string data;
    if (!readfile(path, data)) fail("cannot read the response file " + shown(path) + ": " + std::strerror(errno));
    std::vector<std::string> lines;
    for (std::string& l : splitat(data, "\n")) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty()) lines.push_back(l);
    }
    return lines;
}

std::string Name::host() const { return fromresp ? host::sjis_to_utf8(text) : text; }

std::vector<Name> namesof(char** argv, int from, int argc) {
    std::vector<Name> out;
    for (int i = from; i < argc; ++i) {
        std::string a = argv[i];
        if (a.empty() || a == " ") continue;
        if (a[0] == '@' && a.size() > 1) {
            for (std::string& l : readresp(a.substr(1))) out.push_back(Name{l, true});
        } else {
            out.push_back(Name{a, false});
        }
    }
    return out;
}

std::string storable(const Name& n, struct stat& st) {
    std::string file = n.host();
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) fail(shown(file) + ": no such file: nothing stored");
    return file;
}

bool stage(const std::string& from, const std::string& to, const struct stat& st) {
    for (std::size_t k = to.find('/', 1); k != std::string::npos; k = to.find('/', k + 1))
        mkdir(to.substr(0, k).c_str(), 0700);
    return ::link(from.c_str(), to.c_str()) == 0 || copyfile(from, to, st.st_mode & 0777, &st);
}

std::string sjisname(const std::string& file, const std::string& base) {
    std::string raw = host::utf8_to_sjis(base, false);
    if (host::sjis_to_utf8(raw) != base || !validutf8(base))
        fail(shown(file) + ": Shift_JIS cannot hold this name: nothing stored");
    return raw;
}

int switchlevel(const std::string& group, char letter) {
    int level = -1;
    for (std::size_t i = 0; i < group.size(); ++i) {
        char c = group[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != letter) continue;
        char n = i + 1 < group.size() ? group[i + 1] : 0;
        if (n >= '0' && n <= '9') level = n - '0';
        else if (n == '-') level = 0;
        else level = 1;
    }
    return level;
}

std::vector<std::string> safeparts(const std::string& path, bool sjis, bool& dropped) {
    std::vector<std::string> parts;
    dropped = false;
    std::size_t i = 0;
    // A root or a drive.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        dropped = true;
        i = 2;
    }
    if (i < path.size() && isdirsep(path[i])) dropped = true;
    std::string cur;
    auto flush = [&]() {
        if (cur == "." || cur == "..") dropped = true;
        else if (!cur.empty()) parts.push_back(cur);
        cur.clear();
    };
    while (i < path.size()) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (sjis && iskanji(c) && i + 1 < path.size()) {
            cur += path.substr(i, 2);
            i += 2;
            continue;
        }
        if (isdirsep(static_cast<char>(c))) flush();
        else cur += static_cast<char>(c);
        ++i;
    }
    flush();
    return parts;
}

time_t dostime(uint16_t date, uint16_t time) {
    struct tm t{};
    t.tm_year = 80 + (date >> 9);
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    t.tm_isdst = -1;
    return mktime(&t);
}

std::string listtime(time_t t) {
    char when[32] = "";
    struct tm tmv;
    if (localtime_r(&t, &tmv)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tmv);
    return when;
}

bool isoutdir(const std::string& a) {
    return !a.empty() && (a.back() == '/' || a.back() == '\\' || a.back() == ':');
}

Exists policyof(const std::string& opts) {
    return opts.find_first_of("nN") != std::string::npos   ? Exists::Newer
           : opts.find_first_of("oO") != std::string::npos ? Exists::Overwrite
                                                           : Exists::Ask;
}

// ---- Output ----

Output::Output(const std::string& dir, Exists policy) : policy_(policy) {
    std::string d = dir.empty() ? std::string(".") : dir;
    while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) d.pop_back();
    onedrive(d, "nothing extracted");
    // A DOS drive-relative form such as "C:" names the current directory.
    if (d.size() == 2 && d[1] == ':') d = ".";
    shownroot_ = d;
    root_ = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_ < 0 && errno == ENOENT) {
        // Made as the DOS archivers did, with its parents.
        std::string acc = d[0] == '/' ? "/" : "";
        for (const std::string& part : splitat(d, "/")) {
            if (part.empty()) continue;
            acc += (acc.empty() || acc.back() == '/' ? "" : "/") + part;
            if (mkdir(acc.c_str(), 0777) != 0 && errno != EEXIST)
                fail("cannot make the directory " + shown(acc) + ": " + std::strerror(errno));
        }
        say("made the directory " + shown(d));
        root_ = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (root_ < 0) fail("cannot open the output directory " + shown(d) + ": " + std::strerror(errno));
}

Output::~Output() {
    end(false);
    if (root_ >= 0) ::close(root_);
    if (ttyfd_ >= 0) ::close(ttyfd_);
}

std::string Output::where(const std::vector<std::string>& parts) const {
    std::string s = shownroot_ == "." ? std::string() : shownroot_ + "/";
    for (std::size_t i = 0; i < parts.size(); ++i) s += (i ? "/" : "") + parts[i];
    return shown(s);
}

int Output::opendirs(const std::vector<std::string>& parts, std::size_t count) {
    int cur = dup(root_);
    for (std::size_t i = 0; i < count && cur >= 0; ++i) {
        const char* p = parts[i].c_str();
        if (mkdirat(cur, p, 0777) != 0 && errno != EEXIST) {
            say(where(parts) + ": cannot make its directory: " + std::strerror(errno));
            ::close(cur);
            return -1;
        }
        int next = openat(cur, p, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            std::vector<std::string> upto(parts.begin(), parts.begin() + static_cast<long>(i) + 1);
            if (errno == ELOOP || errno == ENOTDIR)
                say(where(parts) + ": skipped: " + where(upto) + " is a symbolic link or not a directory");
            else say(where(parts) + ": skipped: " + std::strerror(errno));
            ::close(cur);
            return -1;
        }
        ::close(cur);
        cur = next;
    }
    return cur;
}

bool Output::mkdirs(const std::vector<std::string>& parts) {
    int fd = opendirs(parts, parts.size());
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool Output::ask(const std::string& path) {
    if (all_) return true;
    if (ttyfd_ == -2) ttyfd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (ttyfd_ < 0) {
        say(path + " exists: not overwritten (no terminal to ask)");
        return false;
    }
    linestart(ttyfd_);
    std::string q = tool + ": " + path + " exists. Overwrite it? [y]es, [n]o, [a]ll: ";
    writeall(ttyfd_, q.data(), q.size());
    std::string answer;
    char c;
    for (;;) {
        ssize_t r = ::read(ttyfd_, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || c == '\n' || c == '\r') break;
        answer += c;
    }
    std::size_t k = answer.find_first_not_of(' ');
    char a = k == std::string::npos ? 0 : answer[k];
    if (a == 'a' || a == 'A') {
        all_ = true;
        return true;
    }
    if (a == 'y' || a == 'Y') return true;
    say(path + ": skipped");
    return false;
}

int Output::begin(const std::vector<std::string>& parts, time_t mtime) {
    end(false);
    if (parts.empty()) return -1;
    int dfd = opendirs(parts, parts.size() - 1);
    if (dfd < 0) return -1;
    const std::string& name = parts.back();
    struct stat st;
    bool replace = false;
    if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode)) {
            say(where(parts) + ": skipped: it exists and is not a regular file");
            ::close(dfd);
            return -1;
        }
        bool go = false;
        switch (policy_) {
        case Exists::Overwrite: go = true; break;
        case Exists::Newer:
            go = mtime > st.st_mtime;
            if (!go) say(where(parts) + ": skipped: not newer than the file there");
            break;
        case Exists::Ask: go = ask(where(parts)); break;
        }
        if (!go) {
            ::close(dfd);
            return -1;
        }
        replace = true;
    }
    // The bytes go to a new file of a private name first: an existing file
    // keeps its bytes until the member is whole.
    int fd = -1;
    static unsigned counter = 0;
    char tmp[64];
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        std::snprintf(tmp, sizeof tmp, ".vsk-%ld-%u-%ld", static_cast<long>(getpid()), counter++,
                      static_cast<long>(std::time(nullptr)) % 100000);
        fd = openat(dfd, tmp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        say(where(parts) + ": cannot be written: " + std::strerror(errno));
        ::close(dfd);
        return -1;
    }
    dirfd_ = dfd;
    fd_ = fd;
    tmpname_ = tmp;
    finalname_ = name;
    replace_ = replace;
    mtime_ = mtime;
    g_tmpdir = dfd;
    std::snprintf(g_tmpname, sizeof g_tmpname, "%s", tmp);
    return fd;
}

bool Output::end(bool ok) {
    if (fd_ < 0) return false;
    bool done = false;
    if (ok) {
        struct timespec ts[2];
        ts[0].tv_sec = ts[1].tv_sec = mtime_;
        ts[0].tv_nsec = ts[1].tv_nsec = 0;
        futimens(fd_, ts);
    }
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    if (ok) {
        if (replace_) {
            done = renameat(dirfd_, tmpname_.c_str(), dirfd_, finalname_.c_str()) == 0;
        } else {
            // A new file never replaces one that came meanwhile.
            done = linkat(dirfd_, tmpname_.c_str(), dirfd_, finalname_.c_str(), 0) == 0;
        }
        if (!done) say(shown(finalname_) + ": cannot be put in place: " + std::strerror(errno));
    }
    if (!done || !replace_) unlinkat(dirfd_, tmpname_.c_str(), 0);
    g_tmpdir = -1;
    ::close(dirfd_);
    dirfd_ = -1;
    return done;
}

bool Output::finish(const std::vector<std::string>& parts, bool ok) {
    if (!end(ok) || !ok) return false;
    print("%s\n", where(parts).c_str());
    return true;
}

void droptemp() {
    if (g_tmpdir >= 0) unlinkat(g_tmpdir, g_tmpname, 0);
    g_tmpdir = -1;
    if (!g_workdir.empty()) removetree(g_workdir);
    g_workdir.clear();
}

// ---- WorkCopy ----

void removetree(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string p = dir + "/" + n;
            struct stat st;
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) removetree(p);
            else unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

WorkCopy::WorkCopy(const std::string& archive, const std::string& copyname, bool copy) {
    archive_ = absolute(archive);
    // An archive reached through a symbolic link is replaced where it lies.
    char real[PATH_MAX];
    struct stat st;
    if (lstat(archive_.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(archive_.c_str(), real))
        archive_ = real;
    std::string tmpl = dirname_of(archive_) + "/.vsk-work-XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back(0);
    if (!mkdtemp(t.data())) fail("cannot write beside " + shown(archive_) + ": " + std::strerror(errno));
    dir_ = t.data();
    g_workdir = dir_;
    copy_ = dir_ + "/" + copyname;
    if (stat(archive_.c_str(), &st) == 0) {
        mode_ = st.st_mode & 07777;
        if (!copy) return;
        if (!copyfile(archive_, copy_, mode_)) fail("cannot copy " + shown(archive_) + ": " + std::strerror(errno));
    }
}

WorkCopy::~WorkCopy() {
    if (!dir_.empty()) removetree(dir_);
    if (g_workdir == dir_) g_workdir.clear();
}

bool WorkCopy::commit() {
    if (::rename(copy_.c_str(), archive_.c_str()) != 0) {
        say("cannot replace " + shown(archive_) + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

uint16_t crc16(uint16_t crc, const unsigned char* p, std::size_t n) {
    static uint16_t table[256];
    static bool made = false;
    if (!made) {
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t c = static_cast<uint16_t>(i);
            for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>(c & 1 ? (c >> 1) ^ 0xA001 : c >> 1);
            table[i] = c;
        }
        made = true;
    }
    while (n--) crc = static_cast<uint16_t>(table[(crc ^ *p++) & 0xFF] ^ (crc >> 8));
    return crc;
}

bool validutf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!n || i + n > s.size()) return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

void onedrive(const std::string& p, const std::string& what) {
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0])) &&
        std::toupper(static_cast<unsigned char>(p[0])) != 'C')
        fail("there is no drive " + p.substr(0, 2) + ", " + what);
}

std::string absolute(const std::string& p) {
    if (!p.empty() && p[0] == '/') return p;
    char buf[PATH_MAX];
    std::string cwd = getcwd(buf, sizeof buf) ? buf : ".";
    return (cwd == "/" ? "" : cwd) + "/" + p;
}

std::string tmpdir() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

std::string cwdprefix() {
    std::string c = absolute(".");
    c.resize(c.size() - 1);
    return c;
}

std::string offcwd(const std::string& p) {
    std::string cwd = cwdprefix();
    return p.size() > cwd.size() && p.compare(0, cwd.size(), cwd) == 0 ? p.substr(cwd.size()) : p;
}

std::string basename_of(const std::string& p) {
    std::string s = p;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    std::size_t k = s.rfind('/');
    return k == std::string::npos ? s : s.substr(k + 1);
}

std::string dirname_of(const std::string& p) {
    std::size_t k = p.rfind('/');
    if (k == std::string::npos) return ".";
    if (k == 0) return "/";
    return p.substr(0, k);
}

}  // namespace adapt
