#include "workspace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace host {

namespace {

bool dots(const char* n) { return !std::strcmp(n, ".") || !std::strcmp(n, ".."); }

// Removes everything in the directory open as `fd` (which it closes).
bool empty_dir(int fd) {
    DIR* d = fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    // Entries removed while the directory is read may hide others from
    // the same read: a second pass takes what the first one missed.
    for (int pass = 0; pass < 2; ++pass) {
        rewinddir(d);
        bool left = false;
        while (dirent* e = readdir(d)) {
            if (dots(e->d_name)) continue;
            struct stat st;
            if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                int sub = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                // A directory without the owner's rights in it (a program
                // run on a copy may make one) is given them: it is ours.
                if (sub < 0 && errno == EACCES && fchmodat(fd, e->d_name, S_IRWXU, 0) == 0)
                    sub = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    fchmod(sub, S_IRWXU);
                    empty_dir(sub);
                }
                if (unlinkat(fd, e->d_name, AT_REMOVEDIR) != 0 && errno != ENOENT) left = true;
            } else if (unlinkat(fd, e->d_name, 0) != 0 && errno != ENOENT) {
                left = true;
            }
        }
        ok = !left;
        if (ok) break;
    }
    closedir(d);
    return ok;
}

// "vsk-PID-XXXXXX": the process number, or 0 for any other name.
long owner_of(const char* n) {
    if (std::strncmp(n, "vsk-", 4) != 0) return 0;
    const char* p = n + 4;
    long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 10) pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-') return 0;
    ++p;
    int k = 0;
    for (; p[k]; ++k) {
        unsigned char c = static_cast<unsigned char>(p[k]);
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 0;
    }
    return k == 6 ? pid : 0;
}

// When the process `pid` started (seconds since the epoch), from /proc;
// -1 when it cannot be told.
long long started_at(long pid) {
    std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(st, line)) return -1;
    // The fields after the command name, which may hold blanks and ")".
    std::size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    unsigned long long ticks = 0;
    // Field 3 (the state) is the first after the name; the start time is
    // field 22.
    for (int i = 3; i <= 22 && rest >> field; ++i)
        if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
    if (!ticks) return -1;
    std::ifstream stat("/proc/stat");
    long long boot = -1;
    while (std::getline(stat, line))
        if (line.compare(0, 6, "btime ") == 0) boot = std::atoll(line.c_str() + 6);
    long hz = sysconf(_SC_CLK_TCK);
    if (boot < 0 || hz <= 0) return -1;
    return boot + static_cast<long long>(ticks / static_cast<unsigned long long>(hz));
}

// True when the process that made a private directory last changed at
// `changed` is gone: no process has its number, or the one that has it
// started after that change (the number was given out again).
bool owner_gone(long pid, time_t changed) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    long long start = started_at(pid);
    // Two seconds of slack: the start time is known to the second only.
    return start >= 0 && start > static_cast<long long>(changed) + 2;
}

}  // namespace

bool remove_tree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    fchmod(fd, S_IRWXU);
    empty_dir(fd);
    return ::rmdir(path.c_str()) == 0 || errno == ENOENT;
}

std::string WorkSpaces::parent() {
    std::string p;
    for (const char* v : {"TMP", "TMPDIR"}) {
        const char* s = ::getenv(v);
        if (s && *s) {
            p = s;
            break;
        }
    }
    if (p.empty()) p = "/tmp";
    if (p[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) p = std::string(cwd) + "/" + p;
    }
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string WorkSpaces::make(std::string& why) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (root_.empty()) {
            std::string p = parent();
            std::string tmpl = (p == "/" ? std::string() : p) + "/vsk-" + std::to_string(getpid()) + "-XXXXXX";
            if (!mkdtemp(&tmpl[0])) {
                why = "no work directory in " + p + ": " + std::strerror(errno);
                return std::string();
            }
            root_ = tmpl + "/";
        }
        for (;;) {
            std::string dir = root_ + std::to_string(++next_);
            if (::mkdir(dir.c_str(), S_IRWXU) == 0) return dir + "/";
            if (errno == EEXIST) continue;
            // The private directory was removed from under us: made anew.
            if (errno == ENOENT && attempt == 0) {
                root_.clear();
                break;
            }
            why = "no work directory in " + root_ + ": " + std::strerror(errno);
            return std::string();
        }
    }
    why = "no private work directory can be made";
    return std::string();
}

void WorkSpaces::drop(const std::string& dir) {
    if (root_.empty() || dir.size() <= root_.size() || dir.compare(0, root_.size(), root_) != 0) return;
    std::string d = dir;
    while (d.size() > root_.size() && d.back() == '/') d.pop_back();
    // Only a directory of our own, right inside the private one.
    if (d.size() == root_.size() || d.find('/', root_.size()) != std::string::npos) return;
    remove_tree(d);
}

void WorkSpaces::remove_all() {
    if (root_.empty()) return;
    std::string r = root_;
    r.pop_back();
    remove_tree(r);
    root_.clear();
}

int WorkSpaces::sweep(const std::string& parent) {
    int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    DIR* d = fdopendir(fd);
    if (!d) {
        ::close(fd);
        return 0;
    }
    int removed = 0;
    uid_t me = geteuid();
    while (dirent* e = readdir(d)) {
        long pid = owner_of(e->d_name);
        if (pid <= 0) continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me)
            continue;
        if (!owner_gone(pid, st.st_mtime)) continue;
        std::string path = (parent == "/" ? std::string() : parent) + "/" + e->d_name;
        if (remove_tree(path)) ++removed;
    }
    closedir(d);
    return removed;
}

}  // namespace host
