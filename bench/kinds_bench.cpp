// Times the listing of the kinds read through libarchive against
// `bsdtar -tf` on the same archives: a .tar.gz and a .7z of 10,000 members.
//
//   kinds_bench [-n ROUNDS] [-k]
//
// Makes 10,000 small files in a temporary directory and packs them with
// tar (gzip) and 7z, checks that vskls lists all 10,000, then, for ROUNDS
// rounds (default 21) after two of warm-up, in an order shuffled anew each
// round, runs on each archive:
//   - bsdtar -tf ARCHIVE          (output thrown away)
//   - vskls ARCHIVE               (the batch lister: the lister process and
//                                  the program's own table, as vsk has it)
//   - vsk ARCHIVE                 in a 24 x 80 pseudo-terminal, from the
//                                  start of the process to its complete
//                                  first screen (title with the count, the
//                                  kind at the end of the key line)
// Every command gets the same environment (LANG=C.UTF-8, TZ=UTC). Printed:
// the median wall time of each, and the median over the rounds of each
// one's time divided by bsdtar's on the same archive in the same round, so
// that the machine's drift cancels out; then the goals: vskls at most 1.0
// times bsdtar, the first screen at most 1.5 times. -k keeps the directory.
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../tests/sim/vscreen.h"
#include "spawn.h"

namespace {

using bench::Clock;
using bench::ms_since;
constexpr int MEMBERS = 10000;

const char* const ENV[] = {"TERM=xterm", "LANG=C.UTF-8", "TZ=UTC", "PATH=/usr/bin:/bin", nullptr};

double run_ms(const std::vector<std::string>& argv, const std::string& cwd) {
    double s = 0;
    if (bench::spawn(argv, cwd, &s, "", const_cast<char* const*>(ENV)) != 0) {
        std::fprintf(stderr, "failed: %s\n", argv[0].c_str());
        std::exit(1);
    }
    return s * 1000;
}

// The first screen of vsk on the archive, in a pseudo-terminal.
double firstscreen_ms(const std::string& dir, const std::string& archive, const std::string& kind) {
    Clock::time_point t0 = Clock::now();
    bench::PtyChild c(dir, {VSK_BIN, archive}, {"TZ=UTC"});
    auto done = [&](const sim::VScreen& screen) {
        return screen.row_text(1).find("10001files.") != std::string::npos && screen.text(24, 74, kind.size()) == kind &&
               !screen.row_text(23).empty() && screen.row_text(23).find_first_not_of(' ') != std::string::npos;
    };
    if (!c.until(done, 20000)) {
        std::fprintf(stderr, "no first screen:\n%s\n", c.screen.dump().c_str());
        std::exit(1);
    }
    return ms_since(t0);
}

struct Row {
    std::string archive, kind;
    std::vector<double> bsdtar, vskls, screen, rvskls, rscreen;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 21;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-n") && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-k")) keep = true;
    }
    char tmpl[] = "/tmp/vkindbenchXXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string top = tmpl;
    std::filesystem::create_directory(top + "/f");
    for (int i = 0; i < MEMBERS; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "/f/file%05d.txt", i);
        std::ofstream(top + n) << "member " << i << "\n";
    }
    if (bench::spawn({"tar", "czf", "big.tar.gz", "f"}, top) != 0 ||
        bench::spawn({"7z", "a", "-bd", "big.7z", "f"}, top) != 0) {
        std::fprintf(stderr, "tar or 7z failed (setup.sh installs them)\n");
        return 1;
    }
    std::vector<Row> rows = {{"big.tar.gz", "TAR", {}, {}, {}, {}, {}}, {"big.7z", "7-Zip", {}, {}, {}, {}, {}}};
    // vskls must list every member (and the directory).
    for (const Row& r : rows) {
        std::string out = top + "/listing";
        bench::spawn({VSKLS_BIN, r.archive}, top, nullptr, out, const_cast<char* const*>(ENV));
        std::ifstream f(out);
        int n = 0;
        for (std::string l; std::getline(f, l);) ++n;
        if (n != MEMBERS + 1) {
            std::fprintf(stderr, "vskls listed %d of %d in %s\n", n, MEMBERS + 1, r.archive.c_str());
            return 1;
        }
    }
    std::mt19937 rng(20);
    for (int round = -2; round < rounds; ++round) {
        std::vector<int> order = {0, 1, 2, 3, 4, 5};
        std::shuffle(order.begin(), order.end(), rng);
        double t[2][3];
        for (int k : order) {
            Row& r = rows[k / 3];
            int what = k % 3;
            if (what == 0) t[k / 3][0] = run_ms({"/usr/bin/bsdtar", "-tf", r.archive}, top);
            else if (what == 1) t[k / 3][1] = run_ms({VSKLS_BIN, r.archive}, top);
            else t[k / 3][2] = firstscreen_ms(top, r.archive, r.kind);
        }
        if (round < 0) continue;
        for (int a = 0; a < 2; ++a) {
            Row& r = rows[a];
            r.bsdtar.push_back(t[a][0]);
            r.vskls.push_back(t[a][1]);
            r.screen.push_back(t[a][2]);
            r.rvskls.push_back(t[a][1] / t[a][0]);
            r.rscreen.push_back(t[a][2] / t[a][0]);
        }
    }
    if (!keep) std::filesystem::remove_all(top);
    else std::printf("kept %s\n", top.c_str());

    std::printf("%d members, %d rounds, medians in ms\n", MEMBERS, rounds);
    std::printf("%-12s %10s %10s %14s %14s %16s\n", "archive", "bsdtar -tf", "vskls", "first screen", "vskls/bsdtar",
                "screen/bsdtar");
    bool ok = true;
    for (Row& r : rows) {
        double rv = bench::median(r.rvskls), rs = bench::median(r.rscreen);
        std::printf("%-12s %10.2f %10.2f %14.2f %14.2f %16.2f\n", r.archive.c_str(), bench::median(r.bsdtar),
                    bench::median(r.vskls), bench::median(r.screen), rv, rs);
        ok = ok && rv <= 1.0 && rs <= 1.5;
    }
    std::printf("goals: vskls/bsdtar <= 1.00 and first screen/bsdtar <= 1.50 on both: %s\n", ok ? "met" : "NOT met");
    return 0;
}
