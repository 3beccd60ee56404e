// Speed of the directory list, measured from outside: the real binary and
// the file managers a user would compare it with (nnn, mc, vifm, those that
// are installed), each in a pseudo-terminal of 24 x 80 on a directory of
// 1098 files.
//
//   first screen   time from the start of the process to its complete
//                  first screen: to the last byte of what the program
//                  writes when it is left alone (learnt from runs that wait
//                  until nothing more arrives, and the same in each), so
//                  every program is judged alike, whatever its terminal
//                  sequences.
//   cursor key     vsk only: time from a cursor key sent to the complete
//                  redraw, the bytes the terminal received for it and the
//                  number of write() calls the program made (/proc/PID/io)
//   bytes per key  what the terminal receives: the first screen of a
//                  directory of 10 files and of 1098, a page turn, a
//                  cursor key, and for vsk the layout switch, marking all,
//                  a sort and closing a panel; beside nnn's for the keys it
//                  has, and the goals as ratios to nnn's
//   time per key   for each of those keys, from the key sent to the last
//                  byte of its answer, medians; with other builds of vsk
//                  (LIST_BENCH_ALSO) the median ratio to vsk's, the builds
//                  taking their turns key by key
//
// Every program runs by its absolute path, with TZ set and a HOME of its
// own. The first screens are timed in rounds, each round running every
// program once in a new order; printed are the medians (and the 10th and
// 90th percentiles) and, for each peer, the median over the rounds of its
// time divided by vsk's in the same round, so the machine's drift cancels.
// Usage: list_bench [rounds] [keys]; LIST_BENCH_ALSO="label=path,..." adds
// other builds of vsk to the rounds.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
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
#include <memory>
#include <string>
#include <vector>

#include "../tests/sim/vscreen.h"
#include "spawn.h"

namespace {

using bench::Clock;
using bench::ms_since;

std::string home;  // HOME of the programs: configurations of their own

struct Child : bench::PtyChild {
    Child(const std::string& dir, const std::vector<std::string>& args)
        : PtyChild(dir, args, {"TZ=JST-9", "HOME=" + home}) {}
    // The CPU time the program has used, in microseconds (the scheduler's
    // own count, /proc/PID/schedstat).
    double cpu_us() {
        std::ifstream st("/proc/" + std::to_string(pid()) + "/schedstat");
        double ns = 0;
        st >> ns;
        return ns / 1000;
    }
    long writes() {
        std::ifstream io("/proc/" + std::to_string(pid()) + "/io");
        std::string key;
        long v;
        while (io >> key >> v)
            if (key == "syscw:") return v;
        return -1;
    }
};

bool cursor_at(const sim::VScreen& s, int row, int col) {
    return s.at(row + 1, (col - 1) * 16 + 2).attr == sim::sgr("7;46");
}

// vsk's first screen: title, the last cell of page 1 and the archiver name
// on the bottom line.
bool first_screen(const sim::VScreen& s) {
    return s.row_text(1).find("1098files.") != std::string::npos && s.text(23, 66, 11) == "F0110.TXT  " &&
           s.text(24, 74, 3) == "LHA" && cursor_at(s, 1, 1);
}

struct Stats {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double pct(double p) const {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s[static_cast<std::size_t>(p * (s.size() - 1) + 0.5)];
    }
};

// Cursor-position sequences (ESC [ row ; col H) in a byte stream.
int locates(const std::string& s) {
    int n = 0;
    for (std::size_t i = 0; (i = s.find("\x1b[", i)) != std::string::npos; ++i) {
        std::size_t j = i + 2;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
        if (j < s.size() && s[j] == 'H') ++n;
    }
    return n;
}

// The absolute path of a program along /usr/bin:/bin, "" when none.
std::string which(const std::string& name) {
    for (const char* d : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        std::string p = d + name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

struct Program {
    std::string label;
    std::vector<std::string> argv;
    std::string settled;  // what it writes when left alone
    Stats first;
    int differed = 0;  // timed runs that wrote other bytes
};

int keyrounds(int keys) { return std::max(5, keys / 10); }

// What one key costs in a running program: the bytes of its answer and the
// time from the key to the answer's last byte. Waits until nothing more
// comes; the answer to a lone ESC comes after vsk's wait for more of a
// sequence, which is part of its time.
struct Cost {
    double bytes, ms, cpu_us;
};

Cost press(Child& c, const std::string& key) {
    std::size_t b0 = c.raw.size();
    double cpu0 = c.cpu_us();
    Clock::time_point t0 = Clock::now();
    c.last_byte = t0;
    c.send(key);
    while (c.read_some(key == "\x1b" ? 150 : 60)) {
    }
    return {static_cast<double>(c.raw.size() - b0), std::chrono::duration<double, std::milli>(c.last_byte - t0).count(),
            c.cpu_us() - cpu0};
}

// One key, measured on its own; the keys of a group are pressed in turn
// (page down, page up, ...) so that each round starts where the last one did.
struct KeyKind {
    const char* label;
    std::string key;
    bool peers;  // nnn has it too
    int group;
};

std::string key_costs(const std::vector<Program>& progs, const std::string& dir, const std::string& small,
                      int rounds) {
    char line[256];
    std::string out;
    // The programs measured: every build of vsk, and nnn.
    std::vector<const Program*> ps;
    const Program* nnn = nullptr;
    for (const Program& p : progs) {
        if (p.label == "nnn") nnn = &p;
        else if (p.label == "mc" || p.label == "vifm") continue;
        else ps.push_back(&p);
    }
    if (nnn) ps.push_back(nnn);
    auto first_bytes = [](const Program& p, const std::string& d) {
        std::vector<double> v;
        for (int i = 0; i < 3; ++i) {
            Child c(d, p.argv);
            c.settle();
            v.push_back(static_cast<double>(c.raw.size()));
        }
        std::sort(v.begin(), v.end());
        return v[1];
    };
    const KeyKind kinds[] = {
        {"page down", "\x1b[6~", true, 0},          {"page up", "\x1b[5~", true, 0},
        {"cursor down", "\x1b[B", true, 1},         {"cursor up", "\x1b[A", true, 1},
        {"F, one per row", "f", false, 2},          {"F, five per row", "f", false, 2},
        {"W, mark all", "w", false, 3},             {"W, clear", "w", false, 3},
        {"S, the sort panel", "s", false, 4},       {"RET, sorted by name", "\r", false, 4},
        {"H, help page 1", "h", false, 5},          {"a key, help page 2", "n", false, 5},
        {"a key, the list again", "n", false, 5},
    };
    std::vector<std::vector<Stats>> bytes(ps.size()), ms(ps.size()), cpu(ps.size());
    std::vector<std::vector<Stats>> ratio(ps.size()), cpu_ratio(ps.size());
    std::vector<std::unique_ptr<Child>> kids;
    for (const Program* p : ps) {
        kids.emplace_back(new Child(dir, p->argv));
        kids.back()->settle();
    }
    for (std::size_t i = 0; i < ps.size(); ++i) {
        bytes[i].resize(std::size(kinds));
        ms[i].resize(std::size(kinds));
        cpu[i].resize(std::size(kinds));
        ratio[i].resize(std::size(kinds));
        cpu_ratio[i].resize(std::size(kinds));
    }
    for (std::size_t g0 = 0, g1 = 0; g0 < std::size(kinds); g0 = g1) {
        while (g1 < std::size(kinds) && kinds[g1].group == kinds[g0].group) ++g1;
        for (int r = 0; r < rounds; ++r) {
            for (std::size_t k = g0; k < g1; ++k) {
                const std::string& key = kinds[k].key;
                std::vector<double> t(ps.size(), 0), u(ps.size(), 0);
                // Each build in turn on the same key; the order alternates.
                for (std::size_t j = 0; j < ps.size(); ++j) {
                    std::size_t i = r % 2 ? ps.size() - 1 - j : j;
                    if (ps[i] == nnn && !kinds[k].peers) continue;
                    Cost c = press(*kids[i], key);
                    bytes[i][k].add(c.bytes);
                    ms[i][k].add(c.ms);
                    cpu[i][k].add(c.cpu_us);
                    t[i] = c.ms;
                    u[i] = c.cpu_us;
                }
                for (std::size_t i = 1; i < ps.size(); ++i) {
                    if (ps[i] == nnn) continue;
                    if (t[0] > 0) ratio[i][k].add(t[i] / t[0]);
                    if (u[0] > 0) cpu_ratio[i][k].add(u[i] / u[0]);
                }
            }
        }
    }
    std::snprintf(line, sizeof line, "bytes the terminal receives, medians (%d of each key)\n", rounds);
    out += line;
    out += "  key                    ";
    for (const Program* p : ps) {
        std::snprintf(line, sizeof line, " %10s", p->label.c_str());
        out += line;
    }
    out += nnn ? "    vsk/nnn\n" : "\n";
    double first_ratio[2] = {0, 0}, page_ratio = 0;
    const std::string* dirs[] = {&small, &dir};
    const char* first_labels[] = {"first screen, 10 files", "first screen, 1098 files"};
    for (int d = 0; d < 2; ++d) {
        std::snprintf(line, sizeof line, "  %-23s", first_labels[d]);
        out += line;
        std::vector<double> v;
        for (const Program* p : ps) {
            v.push_back(first_bytes(*p, *dirs[d]));
            std::snprintf(line, sizeof line, " %10.0f", v.back());
            out += line;
        }
        if (nnn) {
            first_ratio[d] = v[0] / v.back();
            std::snprintf(line, sizeof line, "  %9.2f", first_ratio[d]);
            out += line;
        }
        out += "\n";
    }
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        std::snprintf(line, sizeof line, "  %-23s", kinds[k].label);
        out += line;
        for (std::size_t i = 0; i < ps.size(); ++i) {
            if (bytes[i][k].v.empty()) std::snprintf(line, sizeof line, " %10s", "-");
            else std::snprintf(line, sizeof line, " %10.0f", bytes[i][k].pct(0.5));
            out += line;
        }
        if (nnn && kinds[k].peers) {
            double x = bytes[0][k].pct(0.5) / bytes.back()[k].pct(0.5);
            if (k == 0) page_ratio = x;
            std::snprintf(line, sizeof line, "  %9.2f", x);
            out += line;
        }
        out += "\n";
    }
    // A table of one figure per program and key, with each other build's
    // ratio to vsk's.
    auto table = [&](const char* title, const std::vector<std::vector<Stats>>& v,
                     const std::vector<std::vector<Stats>>& r, const char* fmt) {
        out += title;
        out += "  key                    ";
        for (const Program* p : ps) {
            std::snprintf(line, sizeof line, " %10s", p->label.c_str());
            out += line;
        }
        for (std::size_t i = 1; i < ps.size(); ++i) {
            if (ps[i] == nnn) continue;
            std::snprintf(line, sizeof line, "  %s/vsk", ps[i]->label.c_str());
            out += line;
        }
        out += "\n";
        for (std::size_t k = 0; k < std::size(kinds); ++k) {
            std::snprintf(line, sizeof line, "  %-23s", kinds[k].label);
            out += line;
            for (std::size_t i = 0; i < ps.size(); ++i) {
                if (v[i][k].v.empty()) std::snprintf(line, sizeof line, " %10s", "-");
                else std::snprintf(line, sizeof line, fmt, v[i][k].pct(0.5));
                out += line;
            }
            for (std::size_t i = 1; i < ps.size(); ++i) {
                if (ps[i] == nnn) continue;
                std::snprintf(line, sizeof line, "  %9.2f", r[i][k].pct(0.5));
                out += line;
            }
            out += "\n";
        }
    };
    table("time per key, ms from the key to the last byte of its answer, medians\n", ms, ratio, " %10.3f");
    table("CPU time per key, microseconds of the program's own (schedstat), medians\n", cpu, cpu_ratio, " %10.1f");
    if (ps.size() > (nnn ? 2u : 1u))
        out += "  (build/vsk: the median over the rounds of that build's figure / vsk's for the same key)\n";
    if (nnn) {
        std::snprintf(line, sizeof line, "goal: page turn at most 1.5 times nnn's bytes: %.2f times (%s)\n", page_ratio,
                      page_ratio <= 1.5 ? "met" : "not met");
        out += line;
        for (int d = 0; d < 2; ++d) {
            std::snprintf(line, sizeof line, "goal: %s at most 2 times nnn's bytes: %.2f times (%s)\n", first_labels[d],
                          first_ratio[d], first_ratio[d] <= 2 ? "met" : "not met");
            out += line;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
    int keys = argc > 2 ? std::atoi(argv[2]) : 200;

    char tmpl[] = "/tmp/vlbenchXXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string top = tmpl, dir = top + "/files";
    home = top + "/home";
    mkdir(dir.c_str(), 0755);
    mkdir(home.c_str(), 0755);
    for (int i = 1; i <= 1098; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "/F%04d.TXT", i);
        std::ofstream(dir + n) << "0123456789";
    }

    std::vector<Program> progs = {{"vsk", {VSK_BIN}, "", {}, 0}};
    // LIST_BENCH_ALSO="label=/path/to/vsk,..." adds other builds, to compare.
    if (const char* also = std::getenv("LIST_BENCH_ALSO")) {
        std::string list = also;
        for (std::size_t from = 0; from < list.size();) {
            std::size_t to = list.find(',', from);
            if (to == std::string::npos) to = list.size();
            std::string item = list.substr(from, to - from);
            std::size_t eq = item.find('=');
            if (eq != std::string::npos) progs.push_back({item.substr(0, eq), {item.substr(eq + 1)}, "", {}, 0});
            from = to + 1;
        }
    }
    struct Peer {
        const char* name;
        std::vector<std::string> args;
    } peers[] = {{"nnn", {}}, {"mc", {}}, {"vifm", {"."}}};
    for (const Peer& p : peers) {
        std::string path = which(p.name);
        if (path.empty()) {
            std::printf("%s: not installed, left out\n", p.name);
            continue;
        }
        std::vector<std::string> a = {path};
        a.insert(a.end(), p.args.begin(), p.args.end());
        progs.push_back({p.name, a, "", {}, 0});
    }

    // What each program writes when left alone: as many bytes in the last
    // two of three runs (the first lets a program make its configuration
    // in HOME); a program may write the same screen a little differently
    // (vifm does), and the runs that did are counted.
    for (std::size_t i = 0; i < progs.size();) {
        std::string shots[3];
        for (std::string& s : shots) {
            Child c(dir, progs[i].argv);
            c.settle();
            s = c.raw;
        }
        if (i == 0) {
            Child c(dir, progs[0].argv);
            if (!c.until(first_screen)) {
                std::fprintf(stderr, "no first screen:\n%s\n", c.screen.dump().c_str());
                return 1;
            }
        }
        if (shots[1].size() != shots[2].size() || shots[1].empty()) {
            if (i == 0) {
                std::fprintf(stderr, "vsk does not write the same first screen each time\n");
                return 1;
            }
            std::printf("%s: writes first screens of different lengths (%zu, %zu bytes), left out\n",
                        progs[i].label.c_str(), shots[1].size(), shots[2].size());
            progs.erase(progs.begin() + static_cast<long>(i));
            continue;
        }
        progs[i].settled = shots[1];
        ++i;
    }

    std::vector<std::size_t> order(progs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    unsigned long seed = 12345;
    std::vector<std::vector<double>> ratio(progs.size());
    for (int r = -2; r < rounds; ++r) {
        for (std::size_t i = order.size(); i > 1; --i) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            std::swap(order[i - 1], order[(seed >> 33) % i]);
        }
        std::vector<double> t(progs.size());
        for (std::size_t i : order) {
            Program& p = progs[i];
            Clock::time_point t0 = Clock::now();
            Child c(dir, p.argv);
            if (!c.until([&](const sim::VScreen&) { return c.raw.size() >= p.settled.size(); })) {
                std::fprintf(stderr, "%s: no first screen (%zu of %zu bytes)\n", p.label.c_str(), c.raw.size(),
                             p.settled.size());
                return 1;
            }
            t[i] = ms_since(t0);
            if (c.raw.compare(0, p.settled.size(), p.settled) != 0) ++p.differed;
        }
        if (r < 0) continue;
        for (std::size_t i = 0; i < progs.size(); ++i) {
            progs[i].first.add(t[i]);
            ratio[i].push_back(t[i] / t[0]);
        }
    }

    Stats keytime, keybytes, keywrites, keylocates;
    {
        Child c(dir, progs[0].argv);
        if (!c.until(first_screen)) return 1;
        c.read_some(100);  // nothing more should come
        for (int k = 0; k < keys; ++k) {
            bool right = k % 2 == 0;
            long w0 = c.writes();
            std::size_t b0 = c.raw.size();
            Clock::time_point t0 = Clock::now();
            c.send(right ? "\x1b[C" : "\x1b[D");
            int col = right ? 2 : 1, other = right ? 1 : 2;
            if (!c.until([&](const sim::VScreen& s) { return cursor_at(s, 1, col) && !cursor_at(s, 1, other); })) {
                std::fprintf(stderr, "no redraw after key %d\n", k);
                return 1;
            }
            keytime.add(ms_since(t0));
            while (c.read_some(5)) {
            }
            keybytes.add(static_cast<double>(c.raw.size() - b0));
            keywrites.add(static_cast<double>(c.writes() - w0));
            keylocates.add(locates(c.raw.substr(b0)));
        }
        c.send("q");
        c.wait_exit(60000);
    }
    std::string small = top + "/small";
    mkdir(small.c_str(), 0755);
    for (int i = 1; i <= 10; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "/F%04d.TXT", i);
        std::ofstream(small + n) << "0123456789";
    }
    std::string table = key_costs(progs, dir, small, keyrounds(keys));
    std::filesystem::remove_all(top);

    std::printf("directory list, 1098 files, 24 x 80 pseudo-terminal, %d rounds\n", rounds);
    std::printf("first screen   median ms   p10     p90     x vsk\n");
    for (std::size_t i = 0; i < progs.size(); ++i) {
        Stats q;
        q.v = ratio[i];
        std::printf("  %-10s  %8.2f  %6.2f  %6.2f  %6.2f\n", progs[i].label.c_str(), progs[i].first.pct(0.5),
                    progs[i].first.pct(0.1), progs[i].first.pct(0.9), q.pct(0.5));
    }
    std::printf("  (x vsk: the median over the rounds of the program's time / vsk's time in the same round)\n");
    for (const Program& p : progs)
        if (p.differed) std::printf("  %s wrote other bytes in %d of the timed runs\n", p.label.c_str(), p.differed);
    for (std::size_t i = 1; i < progs.size(); ++i) {
        if (progs[i].label != "nnn") continue;
        Stats q;
        q.v = ratio[i];
        double x = q.pct(0.5);
        std::printf("goal: first screen at least 1.5 times faster than nnn's: %.2f times (%s)\n", x,
                    x >= 1.5 ? "met" : "not met");
    }
    std::printf("cursor key:    median %.3f ms  (p10 %.3f, p90 %.3f; %d keys)\n", keytime.pct(0.5), keytime.pct(0.1),
                keytime.pct(0.9), keys);
    std::printf("               median %.0f bytes, %.0f write() calls, %.0f cursor positionings (max %.0f writes)\n",
                keybytes.pct(0.5), keywrites.pct(0.5), keylocates.pct(0.5), keywrites.pct(1.0));
    std::fputs(table.c_str(), stdout);
    return 0;
}
