// How far a held key runs on after it is let go: the real binary in a
// pseudo-terminal of 40 x 120 on a directory of 20000 files, keys sent as a
// terminal's key repeat sends them (one every 30 ms, for 3 seconds), then
// the time from the last key to the screen showing where it led. Also a
// burst of 500 downs in one write (a paste). Every key must act, so the
// final place is known; what is drawn in between may be skipped.
// Prints the lag after the last key (median, 10th and 90th percentiles).
// Usage: keys_bench [runs]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/sim/vscreen.h"
#include "spawn.h"

namespace {

using bench::Clock;
using bench::ms_since;

constexpr int ROWS = 40, COLS = 120;
constexpr int FILES = 20000;

struct Child : bench::PtyChild {
    explicit Child(const std::string& dir) : PtyChild(dir, {VSK_BIN, "/N"}, {"VSK_AMBIWIDTH=1"}, ROWS, COLS) {}
};

struct Stats {
    std::vector<double> v;
    double pct(double p) {
        std::sort(v.begin(), v.end());
        return v[static_cast<std::size_t>(p * (v.size() - 1) + 0.5)];
    }
};

// The cursor cell of the five columns (24 columns each at 120) at list
// row `row`, column 1, on page `page`.
bool at(const sim::VScreen& s, int page, int row) {
    char p[32];
    std::snprintf(p, sizeof p, "<page %d/", page);
    return s.row_text(1).find(p) != std::string::npos && s.at(row + 1, 2).attr == sim::sgr("7;46");
}

// Sends `key` n times, one every `gap_ms` (0: all in one write), reading
// the screen meanwhile; the lag from the last key to the expected screen.
double run(const std::string& dir, const std::string& key, int n, int gap_ms, int page, int row) {
    Child c(dir);
    if (!c.until([](const sim::VScreen& s) { return s.row_text(1).find("files.") != std::string::npos; })) {
        std::fprintf(stderr, "no first screen:\n%s\n", c.screen.dump().c_str());
        std::exit(1);
    }
    c.read_some(200);
    Clock::time_point last = Clock::now();
    if (gap_ms == 0) {
        std::string all;
        for (int i = 0; i < n; ++i) all += key;
        c.send(all);
    } else {
        Clock::time_point next = Clock::now();
        for (int i = 0; i < n - 1; ++i) {
            c.send(key);
            next += std::chrono::milliseconds(gap_ms);
            while (Clock::now() < next) c.read_some(1);
        }
        last = Clock::now();
        c.send(key);
    }
    if (!c.until([&](const sim::VScreen& s) { return at(s, page, row); }, 20000, 5)) {
        std::fprintf(stderr, "never reached page %d row %d:\n%s\n", page, row, c.screen.dump().c_str());
        std::exit(1);
    }
    return ms_since(last);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    char tmpl[] = "/tmp/vkbenchXXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl;
    for (int i = 1; i <= FILES; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "F%05d.TXT", i);
        std::ofstream(dir + "/" + n) << "0123456789";
    }
    const int lines = ROWS - 2;  // list rows of a page
    const std::string DOWN = "\x1b[B", PGDN = "\x1b[6~";
    // 100 downs wrap within the page of `lines` rows; 100 page turns from
    // page 1 end on page 101, the cursor on its first cell.
    struct Case {
        const char* what;
        std::string key;
        int n, gap, page, row;
    } cases[] = {
        {"Down held (100 keys, 30 ms apart)", DOWN, 100, 30, 1, 100 % lines + 1},
        {"PgDn held (100 keys, 30 ms apart)", PGDN, 100, 30, 101, 1},
        {"500 Downs in one write", DOWN, 500, 0, 1, 500 % lines + 1},
    };
    std::printf("lag from the last key to its screen, %dx%d pseudo-terminal, %d files, %d runs each\n", COLS, ROWS,
                FILES, runs);
    for (const Case& k : cases) {
        Stats st;
        for (int r = 0; r < runs; ++r) st.v.push_back(run(dir, k.key, k.n, k.gap, k.page, k.row));
        std::printf("%-36s median %7.2f ms  (p10 %.2f, p90 %.2f)\n", k.what, st.pct(0.5), st.pct(0.1), st.pct(0.9));
    }
    std::filesystem::remove_all(dir);
    return 0;
}
