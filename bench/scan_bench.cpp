// Times the directory scan as the file list does it after every command:
// path2f over a directory of 1098 files on Linux, sorted by name. Prints
// the median of many runs (and, for comparison, the scan without sorting,
// with the sort by extension, and the bare system calls any scan needs:
// reading the directory and one stat per entry). The variants are
// interleaved, one run of each per round.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../src/core/core.h"
#include "../src/core/filelist/files.h"
#include "../src/core/filelist/sort.h"
#include "../src/host/linuxdos.h"

namespace {

constexpr int FILES = 1098;
constexpr int RUNS = 2001;

// A mix like a real directory: 8.3 names in both cases, long names,
// a few Japanese names.
std::string name_of(int i) {
    static const char* const ext[] = {"TXT", "c", "LZH", "doc", "h", "EXE", "zip", ""};
    char buf[64];
    switch (i % 4) {
    case 0: std::snprintf(buf, sizeof buf, "FILE%04d.%s", (i * 7919) % 10000, ext[i % 8]); break;
    case 1: std::snprintf(buf, sizeof buf, "src_%d_module.%s", (i * 104729) % 100000, ext[i % 8]); break;
    case 2: std::snprintf(buf, sizeof buf, "d%03d.%s", i, ext[(i / 3) % 8]); break;
    default: std::snprintf(buf, sizeof buf, "資料%04d.txt", i); break;
    }
    return buf;
}

double median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// One scan as the file list makes it, sorted by `kind`; microseconds. The
// scan leaves the sizes and dates for after the first page; `complete`
// reads them too, as the list does once its first page is out.
double scan_us(uint8_t kind, char* pattern, bool complete = false) {
    uint32_t n = 0;
    uint64_t total = 0;
    kindofsort = kind;
    settings.showdir = 0;
    auto a = std::chrono::steady_clock::now();
    int rc = path2f(&n, &total, pattern, &settings);
    if (complete) completestat(n, &total);
    auto b = std::chrono::steady_clock::now();
    if (rc != 0 || n != FILES) {
        std::fprintf(stderr, "scan_bench: %d entries, expected %d\n", n, FILES);
        std::exit(1);
    }
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// The floor: the directory read and one stat per entry, nothing else.
double syscalls_us(const std::string& dir) {
    auto a = std::chrono::steady_clock::now();
    DIR* dp = opendir(dir.c_str());
    if (!dp) std::exit(1);
    std::vector<std::string> names;
    while (struct dirent* de = readdir(dp)) names.emplace_back(de->d_name);
    struct stat st;
    for (const std::string& n : names) fstatat(dirfd(dp), n.c_str(), &st, 0);
    closedir(dp);
    auto b = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(b - a).count();
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/vskbenchXXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl;
    for (int i = 0; i < FILES; ++i) {
        std::string p = dir + "/" + name_of(i);
        int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "scan_bench: cannot make %s\n", p.c_str());
            return 1;
        }
        if (::write(fd, p.data(), static_cast<std::size_t>(i % 97)) < 0) return 1;
        // Times spread over years, as in a real directory.
        struct timespec ts[2] = {{0, UTIME_OMIT}, {946684800 + static_cast<time_t>(i) * 86399 * 7, 0}};
        futimens(fd, ts);
        ::close(fd);
    }

    static host::LinuxDos linux_dos;
    dos::services = &linux_dos;
    reset_core();
    if (!linux_dos.set_current_host_dir(dir)) return 1;

    char pattern[PATHBUF] = "*.*";
    // The variants take turns, one run each, in an order that changes from
    // round to round: drift of the machine falls on all of them alike.
    enum { BYNAME, UNSORTED, BYEXT, FLOOR, COMPLETE, VARIANTS };
    std::vector<double> t[VARIANTS];
    int order[VARIANTS] = {BYNAME, UNSORTED, BYEXT, FLOOR, COMPLETE};
    for (int r = 0; r < RUNS; ++r) {
        std::rotate(order, order + 1, order + VARIANTS);
        for (int v : order) {
            double us = v == FLOOR      ? syscalls_us(dir)
                        : v == COMPLETE ? scan_us(1, pattern, true)
                                        : scan_us(v == BYNAME ? 1 : v == BYEXT ? 3 : 0, pattern);
            t[v].push_back(us);
        }
    }
    std::printf("path2f + sort by name, %d files: median %.1f us over %d runs (goal under 1000 us)\n", FILES,
                median(t[BYNAME]), RUNS);
    std::printf("  without sorting: %.1f us; sorted by extension: %.1f us\n", median(t[UNSORTED]), median(t[BYEXT]));
    std::printf("  sorted by name, then every size and date read: %.1f us\n", median(t[COMPLETE]));
    std::printf("  directory read and one stat per entry alone: %.1f us\n", median(t[FLOOR]));
    std::printf("  (the variants interleaved, one run of each per round; the scan for the five-column\n"
                "  list leaves sizes and dates for after the first page)\n");

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
