// Times vskls against the archivers' own listers on archives of 1098
// members, and against the start-up of /bin/true.
//
//   vskls_bench [-n ROUNDS] [-k]
//
// Makes 1098 small files in a temporary directory, packs them with jlha
// (header levels 1 and 2), zip and arc, checks that vskls lists all 1098,
// then runs every command once per round, in an order shuffled anew each
// round, for ROUNDS rounds (default 41) after three rounds of warm-up. Each run is a whole process
// (spawn to exit) with its output thrown away. Printed: the median wall
// time of each command, and the median over the rounds of each command's
// time divided by vskls's time in the same round, so that the machine's
// drift cancels out. -k keeps the temporary directory.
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

extern char** environ;

namespace {

const char* const VSKLS = VSKLS_BIN;
constexpr int MEMBERS = 1098;

using Argv = std::vector<std::string>;

// Runs argv (looked up along PATH) with its input from /dev/null and its
// output to `out` (/dev/null when empty); the exit code, -1 when it could
// not be run, and the wall time in seconds.
int spawn(const Argv& argv, const std::string& cwd, double* seconds = nullptr, const std::string& out = "") {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> av;
    for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    if (chdir(cwd.c_str()) != 0) return -1;
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid;
    int rc = posix_spawnp(&pid, av[0], &fa, nullptr, av.data(), environ);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    posix_spawn_file_actions_destroy(&fa);
    if (seconds) *seconds = static_cast<double>(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
    if (rc != 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool found(const std::string& program) {
    return spawn({"sh", "-c", "command -v \"$0\" >/dev/null", program}, "/") == 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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

    char tmpl[] = "/tmp/vsk-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("vskls_bench: mkdtemp");
        return 1;
    }
    std::string dir = tmpl;
    Argv names;
    for (int i = 0; i < MEMBERS; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.TXT", i);
        names.push_back(name);
        std::ofstream(dir + "/" + name) << "member " << i << " " << std::string(10 + i % 150, 'a' + i % 26) << "\n";
    }

    struct Archive {
        std::string format, file;
        Argv pack;  // names follow
        std::vector<Argv> listers;
    };
    std::vector<Archive> archives = {
        {"LZH lv1", "l1.lzh", {"jlha", "a1", "l1.lzh"}, {{"lhasa", "l"}, {"bsdtar", "-tvf"}}},
        {"LZH lv2", "l2.lzh", {"jlha", "a2", "l2.lzh"}, {{"lhasa", "l"}, {"bsdtar", "-tvf"}}},
        {"ZIP", "b.zip", {"zip", "-q", "b.zip"}, {{"unzip", "-l"}, {"bsdtar", "-tvf"}}},
        {"ARC", "b.arc", {"arc", "a", "b.arc"}, {{"arc", "l"}}},
    };
    std::vector<Command> cmds;
    for (const Archive& a : archives) {
        if (!found(a.pack[0])) {
            std::printf("%-8s skipped: %s is not installed\n", a.format.c_str(), a.pack[0].c_str());
            continue;
        }
        Argv pack = a.pack;
        pack.insert(pack.end(), names.begin(), names.end());
        spawn(pack, dir);
        std::string listing = dir + "/.listing";
        int code = spawn({VSKLS, a.file}, dir, nullptr, listing);
        int n = lines(listing);
        if (code != 0 || n != MEMBERS) {
            std::printf("%-8s skipped: vskls listed %d members of %s (exit %d)\n", a.format.c_str(), n, a.file.c_str(),
                        code);
            continue;
        }
        cmds.push_back({a.format, "vskls", {VSKLS, a.file}, true, {}});
        for (const Argv& l : a.listers) {
            if (!found(l[0])) continue;
            Argv run = l;
            run.push_back(a.file);
            std::string label = l[0] + " " + l[1];
            cmds.push_back({a.format, label, run, false, {}});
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
    std::printf("%-8s  %-12s  %10s  %10s  %10s\n", "format", "command", "median ms", "x vskls", "x true");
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
        std::printf("%-8s  %-12s  %10.3f  %10s  %10.2f\n", c.format.empty() ? "start-up" : c.format.c_str(),
                    c.label.c_str(), median(c.times) * 1e3,
                    own ? (std::to_string(median(vs)).substr(0, 5)).c_str() : "", median(vt));
    }
    std::printf("\nx vskls: the median of (command / vskls) per round, same archive; "
                "x true: the same against /bin/true.\n");

    if (keep) std::printf("archives kept in %s\n", dir.c_str());
    else spawn({"rm", "-rf", dir}, "/");
    return 0;
}
