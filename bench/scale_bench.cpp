// The list at Linux scale, measured from outside, every figure beside its
// peer in the same run:
//
//   first screen   vsk and nnn in a pseudo-terminal of 24 x 80 on
//                  directories of 1098, 5000 and 100000 files: time from
//                  the start of the process to the last byte of what the
//                  program writes when left alone (learnt from runs that
//                  wait until nothing more arrives). Rounds run both in a
//                  new order each; printed are the medians and the median
//                  over the rounds of nnn's time / vsk's.
//   peak memory    the largest resident size (ru_maxrss) of vsk on the
//                  100000-file directory and on a ZIP of 100000 members,
//                  and of nnn on the directory.
//   browser        vsk's first screen on the 100000-member ZIP against its
//                  first screen on the 1098-file directory, in the same
//                  rounds.
//   vskls          vskls on the 100000-member ZIP and LZH against
//                  `unzip -Z1` and `lhasa l` on the same archives (whole
//                  processes, output thrown away), in shuffled rounds.
//
// Usage: scale_bench [rounds]  (default 15)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/core/archive_bytes.h"
#include "spawn.h"

namespace {

using bench::Clock;
using bench::ms_since;

std::string home;

// A program in a pseudo-terminal of 24 x 80; its output is counted, not
// drawn; its peak memory is read when it is ended.
struct Child : bench::PtyChild {
    Child(const std::string& dir, const std::vector<std::string>& args)
        : PtyChild(dir, args, {"TZ=JST-9", "HOME=" + home}) {
        feed_screen = false;
        // The answer of a terminal that draws ambiguous-width characters
        // one column wide.
        dsr_reply = "\x1b[1;2R";
    }
    void settle() { PtyChild::settle(700, 30000); }
    bool until_bytes(std::size_t n, int timeout_ms = 30000) {
        return until([&](const sim::VScreen&) { return raw.size() >= n; }, timeout_ms);
    }
    // Ends it at once: its peak memory is then maxrss_kb().
    void end() {
        kill(SIGKILL);
        wait_exit(5000);
    }
};

struct Program {
    std::string label;
    std::vector<std::string> argv;
    std::string dir;
    std::size_t settled = 0;  // bytes it writes when left alone
    std::vector<double> times;
    long maxrss_kb = 0;
};

// What a program writes when left alone: the same count twice running.
bool learn(Program& p) {
    std::size_t last = 0;
    for (int i = 0; i < 4; ++i) {
        Child c(p.dir, p.argv);
        c.settle();
        c.end();
        p.maxrss_kb = std::max(p.maxrss_kb, c.maxrss_kb());
        if (i > 0 && c.raw.size() == last && last) {
            p.settled = last;
            return true;
        }
        last = c.raw.size();
    }
    return false;
}

// Times every program once per round, in a new order each round.
void rounds(std::vector<Program*> progs, int n) {
    unsigned long seed = 4242;
    for (int r = -1; r < n; ++r) {
        for (std::size_t i = progs.size(); i > 1; --i) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            std::swap(progs[i - 1], progs[(seed >> 33) % i]);
        }
        for (Program* p : progs) {
            Clock::time_point t0 = Clock::now();
            Child c(p->dir, p->argv);
            if (!c.until_bytes(p->settled)) {
                std::fprintf(stderr, "%s: no first screen\n", p->label.c_str());
                std::exit(1);
            }
            double t = ms_since(t0);
            if (r >= 0) p->times.push_back(t);
        }
    }
}

// The median over the rounds of a's time / b's time in the same round.
double ratio(const Program& a, const Program& b) {
    std::vector<double> q;
    for (std::size_t i = 0; i < a.times.size() && i < b.times.size(); ++i) q.push_back(a.times[i] / b.times[i]);
    return bench::median(q);
}

void files(const std::string& dir, int n) {
    std::filesystem::create_directories(dir);
    for (int i = 1; i <= n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/F%06d.TXT", i);
        std::ofstream(dir + name) << "0123456789";
    }
}

const char* met(bool ok) { return ok ? "met" : "not met"; }

}  // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 15;
    char tmpl[] = "/tmp/vscaleXXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string top = tmpl;
    home = top + "/home";
    std::filesystem::create_directories(home);
    const int SIZES[] = {1098, 5000, 100000};
    for (int s : SIZES) files(top + "/d" + std::to_string(s), s);
    {
        std::vector<std::pair<std::string, std::string>> members;
        std::string lzh;
        for (int i = 1; i <= 100000; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "M%06d.TXT", i);
            members.push_back({name, "0123456789"});
            lzh += arcbytes::lzh0(name, "0123456789");
        }
        std::ofstream(top + "/big.zip", std::ios::binary) << arcbytes::zip(members);
        std::ofstream(top + "/big.lzh", std::ios::binary) << lzh << '\0';
    }
    const std::string nnn = access("/usr/bin/nnn", X_OK) == 0 ? "/usr/bin/nnn" : "";
    if (nnn.empty()) std::printf("nnn: not installed, its figures are left out\n");

    std::printf("first screen, 24 x 80 pseudo-terminal, %d rounds\n", n);
    std::printf("  entries   vsk ms   nnn ms   nnn / vsk   goal\n");
    Program dir1098;
    for (int s : SIZES) {
        Program v{"vsk", {VSK_BIN}, top + "/d" + std::to_string(s), 0, {}, 0};
        Program p{"nnn", {nnn}, v.dir, 0, {}, 0};
        if (!learn(v)) {
            std::fprintf(stderr, "vsk does not write the same first screen each time\n");
            return 1;
        }
        std::vector<Program*> set = {&v};
        if (!nnn.empty() && learn(p)) set.push_back(&p);
        rounds(set, s == 100000 ? std::max(3, n / 3) : n);
        double x = set.size() > 1 ? ratio(p, v) : 0;
        double goal = s == 1098 ? 1.5 : 2.0;
        std::printf("  %7d  %7.2f  %7.2f   %6.2f     at least %.1f: %s\n", s, bench::median(v.times),
                    set.size() > 1 ? bench::median(p.times) : 0.0, x, goal, met(x >= goal));
        if (s == 1098) dir1098 = v;
        if (s == 100000) {
            std::printf("peak memory, 100000 files: vsk %ld KiB, nnn %ld KiB (goal: vsk at most nnn's: %s)\n",
                        v.maxrss_kb, p.maxrss_kb, met(!p.maxrss_kb || v.maxrss_kb <= p.maxrss_kb));
            Program z{"vsk zip", {VSK_BIN, "big.zip"}, top, 0, {}, 0};
            if (!learn(z)) return 1;
            std::printf("peak memory, 100000-member ZIP: vsk %ld KiB, nnn on the directory %ld KiB (goal: at most "
                        "nnn's: %s)\n",
                        z.maxrss_kb, p.maxrss_kb, met(!p.maxrss_kb || z.maxrss_kb <= p.maxrss_kb));
            dir1098.times.clear();
            rounds({&z, &dir1098}, n);
            double b = ratio(z, dir1098);
            std::printf("browser first screen, 100000-member ZIP: %.2f ms, directory of 1098: %.2f ms, ratio %.2f "
                        "(goal: within 3: %s)\n",
                        bench::median(z.times), bench::median(dir1098.times), b, met(b <= 3.0));
        }
    }

    // vskls against the archivers' listers on the same archives.
    struct Cmd {
        std::string label;
        std::vector<std::string> argv;
        std::vector<double> t;
    };
    std::vector<Cmd> cmds = {{"vskls zip", {VSKLS_BIN, "big.zip"}, {}},
                             {"unzip -Z1", {"/usr/bin/unzip", "-Z1", "big.zip"}, {}},
                             {"vskls lzh", {VSKLS_BIN, "big.lzh"}, {}},
                             {"lhasa l", {"/usr/bin/lhasa", "l", "big.lzh"}, {}}};
    std::vector<std::size_t> order = {0, 1, 2, 3};
    unsigned long seed = 99;
    for (int r = -1; r < n; ++r) {
        for (std::size_t i = order.size(); i > 1; --i) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            std::swap(order[i - 1], order[(seed >> 33) % i]);
        }
        for (std::size_t i : order) {
            double s = 0;
            if (bench::spawn(cmds[i].argv, top, &s) < 0) {
                std::fprintf(stderr, "%s could not run\n", cmds[i].label.c_str());
                return 1;
            }
            if (r >= 0) cmds[i].t.push_back(s * 1000);
        }
    }
    std::printf("listing a 100000-member archive, %d rounds\n", n);
    for (const Cmd& c : cmds) std::printf("  %-10s %8.2f ms\n", c.label.c_str(), bench::median(c.t));
    for (std::size_t i : {std::size_t{1}, std::size_t{3}}) {
        std::vector<double> q;
        for (std::size_t k = 0; k < cmds[i].t.size(); ++k) q.push_back(cmds[i].t[k] / cmds[i - 1].t[k]);
        double x = bench::median(q);
        std::printf("goal: vskls at least 5 times faster than %s: %.2f times (%s)\n", cmds[i].label.c_str(), x,
                    met(x >= 5));
    }
    std::filesystem::remove_all(top);
    return 0;
}
