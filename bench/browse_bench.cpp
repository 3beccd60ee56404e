// Speed of the archive browser against the directory list, measured from
// outside: the real binary in a pseudo-terminal of 24 x 80, started on
//   - a directory of 1098 files (the directory list's first screen), and
//   - an LZH archive of 1098 members named on the command line (the
//     browser's first screen),
// from the start of the process to the complete first screen (title, the
// last cell of page 1, the archiver name). Prints medians (and the 10th and
// 90th percentiles) and the ratio of the two medians.
// Usage: browse_bench [runs]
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
#include <vector>

#include "../tests/core/archive_bytes.h"
#include "../tests/sim/vscreen.h"
#include "spawn.h"

namespace {

using bench::Clock;
using bench::ms_since;

// The program on `dir`, with `arg` when it is given.
struct Child : bench::PtyChild {
    Child(const std::string& dir, const char* arg)
        : PtyChild(dir, arg ? std::vector<std::string>{VSK_BIN, arg} : std::vector<std::string>{VSK_BIN}) {}
};

struct Stats {
    std::vector<double> v;
    double pct(double p) {
        std::sort(v.begin(), v.end());
        return v[static_cast<std::size_t>(p * (v.size() - 1) + 0.5)];
    }
};

template <class F>
bool measure(const std::string& dir, const char* arg, F done, int runs, Stats& st) {
    for (int r = 0; r < runs; ++r) {
        Clock::time_point t0 = Clock::now();
        Child c(dir, arg);
        if (!c.until(done)) {
            std::fprintf(stderr, "no first screen:\n%s\n", c.screen.dump().c_str());
            return false;
        }
        st.v.push_back(ms_since(t0));
        c.quit();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 50;

    char tmpl[] = "/tmp/vbbenchXXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string top = tmpl;
    std::filesystem::create_directory(top + "/files");
    std::filesystem::create_directory(top + "/arc");
    std::string lzh;
    for (int i = 1; i <= 1098; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "F%04d.TXT", i);
        std::ofstream(top + "/files/" + n) << "0123456789";
        lzh += arcbytes::lzh2({{0x01, n}, {0x40, std::string("\x20\0", 2)}}, "0123456789");
    }
    lzh += '\0';
    std::ofstream(top + "/arc/BIG.LZH", std::ios::binary) << lzh;

    auto dirdone = [](const sim::VScreen& s) {
        return s.row_text(1).find("1098files.") != std::string::npos && s.text(23, 66, 11) == "F0110.TXT  " &&
               s.text(24, 74, 3) == "LHA";
    };
    auto arcdone = [](const sim::VScreen& s) {
        return s.row_text(1).find("BIG.LZH") != std::string::npos &&
               s.row_text(1).find("1098files.") != std::string::npos && s.text(23, 67, 12) == "F0110.TXT   " &&
               s.text(24, 74, 3) == "LHA";
    };
    Stats dirst, arcst;
    if (!measure(top + "/files", nullptr, dirdone, runs, dirst)) return 1;
    if (!measure(top + "/arc", "BIG.LZH", arcdone, runs, arcst)) return 1;
    std::filesystem::remove_all(top);

    double d = dirst.pct(0.5), a = arcst.pct(0.5);
    std::printf("first screen, 24 x 80 pseudo-terminal, %d runs each\n", runs);
    std::printf("directory list, 1098 files:     median %.2f ms  (p10 %.2f, p90 %.2f)\n", d, dirst.pct(0.1),
                dirst.pct(0.9));
    std::printf("archive browser, 1098 members:  median %.2f ms  (p10 %.2f, p90 %.2f)\n", a, arcst.pct(0.1),
                arcst.pct(0.9));
    std::printf("browser / directory list:       %.2f\n", a / d);
    return 0;
}
