// Times vskls against the archivers' own listers on archives of 1098
// members, and against the start-up of /bin/true.
//
//   vskls_bench [-n ROUNDS] [-k]
//
// Makes two sets of 1098 files in a temporary directory, small ones and
// ones of 16 KiB that do not compress (so the listers must jump over the
// member data), packs each set with jlha (header levels 0, 1 and 2), zip
// and arc, checks that vskls lists all 1098, then runs every command once
// per round, in an order shuffled anew each round, for ROUNDS rounds
// (default 41) after three rounds of warm-up. Every program runs by its
// absolute path with TZ set (without TZ the C library looks at
// /etc/localtime again for every time it converts, which some listers do
// per member). Each run is a whole process (spawn to exit) with its output
// thrown away. Printed: the median wall time of each command, and the
// median over the rounds of each command's time divided by vskls's time on
// the same archive, and by /bin/true's, in the same round, so that the
// machine's drift cancels out; then the goals: vskls within 1.5 times
// /bin/true on every format (small members), and ahead of every peer on
// every archive. -k keeps the temporary directory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "spawn.h"

namespace {

const char* const VSKLS = VSKLS_BIN;
constexpr int MEMBERS = 1098;

using Argv = std::vector<std::string>;

std::vector<char*> env;  // the environment of every command: ours, with TZ set

// The absolute path of a program along PATH, "" when there is none.
std::string which(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    for (std::size_t from = 0; from <= p.size();) {
        std::size_t to = p.find(':', from);
        if (to == std::string::npos) to = p.size();
        std::string full = p.substr(from, to - from) + "/" + name;
        if (to > from && access(full.c_str(), X_OK) == 0) return full;
        from = to + 1;
    }
    return "";
}

// Every command runs with `env`.
int spawn(const Argv& argv, const std::string& cwd, double* seconds = nullptr, const std::string& out = "") {
    return bench::spawn(argv, cwd, seconds, out, env.data());
}

using bench::median;

struct Command {
    std::string format;  // the archive's row group; empty for /bin/true
    std::string label;
    Argv argv;
    bool vskls;
    std::vector<double> times;
};

int lines(const std::string& path) {
    std::ifstream f(path);
    int n = 0;
    for (std::string l; std::getline(f, l);) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 41;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-n") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "-k")) keep = true;
        else {
            std::fprintf(stderr, "usage: vskls_bench [-n ROUNDS] [-k]\n");
            return 2;
        }
    }

    static std::string tz = "TZ=JST-9";
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TZ=", 3) != 0) env.push_back(*e);
    env.push_back(&tz[0]);
    env.push_back(nullptr);

    char tmpl[] = "/tmp/vsk-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("vskls_bench: mkdtemp");
        return 1;
    }
    std::string dir = tmpl;
    // Small members, and members of 16 KiB that do not compress.
    Argv names, bignames;
    unsigned long noise = 88172645463325252UL;
    std::string big(16384, '\0');
    spawn({"/bin/mkdir", "big"}, dir);
    for (int i = 0; i < MEMBERS; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.TXT", i);
        names.push_back(name);
        bignames.push_back(std::string("big/") + name);
        std::ofstream(dir + "/" + name) << "member " << i << " " << std::string(10 + i % 150, 'a' + i % 26) << "\n";
        for (char& c : big) {
            noise ^= noise << 13;
            noise ^= noise >> 7;
            noise ^= noise << 17;
            c = static_cast<char>(noise >> 24);
        }
        std::ofstream(dir + "/big/" + name, std::ios::binary) << big;
    }

    struct Archive {
        std::string format, file;
        Argv pack;  // names follow
        std::vector<Argv> listers;
    };
    const std::vector<Argv> lzh = {{"lhasa", "l"}, {"bsdtar", "-tvf"}}, zipl = {{"unzip", "-l"}, {"unzip", "-Z"}, {"bsdtar", "-tvf"}},
                            arcl = {{"arc", "l"}, {"nomarch", "-l"}};
    std::vector<Archive> archives = {
        {"LZH lv0", "l0.lzh", {"jlha", "a0", "l0.lzh"}, lzh},
        {"LZH lv1", "l1.lzh", {"jlha", "a1", "l1.lzh"}, lzh},
        {"LZH lv2", "l2.lzh", {"jlha", "a2", "l2.lzh"}, lzh},
        {"ZIP", "b.zip", {"zip", "-q", "b.zip"}, zipl},
        {"ARC", "b.arc", {"arc", "a", "b.arc"}, arcl},
    };
    // The same formats with the 16 KiB members.
    for (std::size_t i = 0, n = archives.size(); i < n; ++i) {
        Archive a = archives[i];
        a.format += " 16K";
        std::string file = "big-" + a.file;
        for (std::string& w : a.pack)
            if (w == a.file) w = file;
        a.file = file;
        archives.push_back(a);
    }
    std::vector<Command> cmds;
    const std::string vskls = which(VSKLS);
    for (const Archive& a : archives) {
        Argv pack = a.pack;
        pack[0] = which(pack[0]);
        if (pack[0].empty()) {
            std::printf("%-12s skipped: %s is not installed\n", a.format.c_str(), a.pack[0].c_str());
            continue;
        }
        bool bigset = a.file.compare(0, 4, "big-") == 0;
        pack.insert(pack.end(), bigset ? bignames.begin() : names.begin(), bigset ? bignames.end() : names.end());
        spawn(pack, dir);
        std::string listing = dir + "/.listing";
        int code = spawn({vskls, a.file}, dir, nullptr, listing);
        int n = lines(listing);
        if (code != 0 || n != MEMBERS) {
            std::printf("%-12s skipped: vskls listed %d members of %s (exit %d)\n", a.format.c_str(), n,
                        a.file.c_str(), code);
            continue;
        }
        cmds.push_back({a.format, "vskls", {vskls, a.file}, true, {}});
        for (const Argv& l : a.listers) {
            Argv run = l;
            run[0] = which(l[0]);
            if (run[0].empty()) continue;
            run.push_back(a.file);
            cmds.push_back({a.format, l[0] + " " + l[1], run, false, {}});
        }
    }
    cmds.push_back({"", "/bin/true", {"/bin/true"}, false, {}});

    // Each round runs the commands in a new order: a command run right
    // after a heavy one starts on a machine still busy with that one's end,
    // and a fixed order would charge that to the same commands every round.
    std::vector<std::size_t> order(cmds.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    unsigned long seed = 12345;
    for (int r = -3; r < rounds; ++r) {
        for (std::size_t i = order.size(); i > 1; --i) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            std::swap(order[i - 1], order[(seed >> 33) % i]);
        }
        for (std::size_t i : order) {
            double t = 0;
            spawn(cmds[i].argv, dir, &t);
            if (r >= 0) cmds[i].times.push_back(t);
        }
    }

    const Command* truecmd = &cmds.back();
    std::printf("\n%d-member archives, %d rounds, wall time of each whole process (spawn to exit)\n\n", MEMBERS,
                rounds);
    std::printf("%-12s  %-13s  %10s  %10s  %10s\n", "format", "command", "median ms", "x vskls", "x true");
    double worst_true = 0, worst_big = 0, closest_peer = 1e9;
    std::string worst_true_at, worst_big_at, closest_peer_at;
    for (std::size_t i = 0; i < cmds.size(); ++i) {
        const Command& c = cmds[i];
        const Command* own = nullptr;
        for (const Command& o : cmds)
            if (o.vskls && o.format == c.format) own = &o;
        std::vector<double> vs, vt;
        for (int r = 0; r < rounds; ++r) {
            if (own) vs.push_back(c.times[r] / own->times[r]);
            vt.push_back(c.times[r] / truecmd->times[r]);
        }
        char xs[16] = "";
        if (own) std::snprintf(xs, sizeof xs, "%.3f", median(vs));
        std::printf("%-12s  %-13s  %10.3f  %10s  %10.2f\n", c.format.empty() ? "start-up" : c.format.c_str(),
                    c.label.c_str(), median(c.times) * 1e3, xs, median(vt));
        bool bigset = c.format.find(" 16K") != std::string::npos;
        double& worst = bigset ? worst_big : worst_true;
        if (c.vskls && median(vt) > worst) {
            worst = median(vt);
            (bigset ? worst_big_at : worst_true_at) = c.format;
        }
        if (own && !c.vskls && median(vs) < closest_peer) {
            closest_peer = median(vs);
            closest_peer_at = c.label + " on " + c.format;
        }
    }
    std::printf("\nx vskls: the median of (command / vskls) per round, same archive; "
                "x true: the same against /bin/true.\n");
    std::printf("goal: vskls within 1.5 times /bin/true on every format: at most %.2f times (%s; %s)\n", worst_true,
                worst_true_at.c_str(), worst_true <= 1.5 ? "met" : "not met");
    std::printf("      with 16 KiB members, where every member is a jump: at most %.2f times (%s)\n", worst_big,
                worst_big_at.c_str());
    std::printf("goal: vskls ahead of every peer: the closest takes %.2f times as long (%s; %s)\n", closest_peer,
                closest_peer_at.c_str(), closest_peer > 1 ? "met" : "not met");

    if (keep) std::printf("archives kept in %s\n", dir.c_str());
    else spawn({"rm", "-rf", dir}, "/");
    return 0;
}
