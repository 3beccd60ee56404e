// The directory list's copy (F5) against cp -a, in one run.
//
//   copy_bench [-n ROUNDS] [-d DIR]
//
// Made in a temporary directory (under DIR, default /tmp): "big.bin", one
// file of 1 GiB, and "small", a tree of 10000 files of 1 to 4 KiB in 100
// directories. Each set is copied by vsk in a 24 x 80 pseudo-terminal (the
// cursor put on it with J, then F5 and the target typed; timed from the
// RET that ends the target to the summary on the bottom line) and by
// cp -a, in an order that alternates round by round, ROUNDS rounds
// (default 3) after one of warm-up, into a fresh target each time. Printed
// for each set: the median wall times and their ratio vsk / cp -a.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spawn.h"

namespace {

using bench::median;
using bench::ms_since;

void make_sets(const std::string& root) {
    {
        std::ofstream f(root + "/src/big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        uint32_t x = 12345;
        for (int i = 0; i < 1024; ++i) {
            for (std::size_t j = 0; j < block.size(); j += 4) {
                x = x * 1103515245u + 12345u;
                std::memcpy(&block[j], &x, 4);
            }
            f.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    for (int d = 0; d < 100; ++d) {
        std::string dir = root + "/src/small/d" + std::to_string(d);
        std::filesystem::create_directories(dir);
        for (int i = 0; i < 100; ++i) {
            std::ofstream f(dir + "/f" + std::to_string(i) + ".txt", std::ios::binary);
            f << std::string(static_cast<std::size_t>(1024 + (d * 100 + i) % 3072), 'a' + (i % 26));
        }
    }
}

// Copies `name` (in src/) to `target` with vsk; the seconds from the RET
// to the summary, or -1.
double vsk_copy(const std::string& root, const std::string& name, const std::string& target) {
    bench::PtyChild run(root + "/src", {VSK_BIN, "/V", "/N"}, {"XDG_DATA_HOME=" + root + "/data"});
    if (!run.wait_text("files.", 20000)) return -1;
    run.send("j");
    if (!run.wait_text("jump to:", 5000)) return -1;
    run.send(name + "\r");
    run.settle(200, 2000);
    run.send("\x1b[15~");
    if (!run.wait_text("to:", 5000)) return -1;
    run.send(target);
    run.settle(100, 1000);
    bench::Clock::time_point t0 = bench::Clock::now();
    run.send("\r");
    if (!run.until([](const sim::VScreen& s) { return s.row_text(24).find("copied ") == 0; }, 600000, 20)) return -1;
    double s = ms_since(t0) / 1000;
    if (run.screen.row_text(24).find("failed 0") == std::string::npos)
        std::fprintf(stderr, "vsk: %s\n", run.screen.row_text(24).c_str());
    run.quit();
    return s;
}

double cp_copy(const std::string& root, const std::string& name, const std::string& target) {
    double s = -1;
    if (bench::spawn({"cp", "-a", "--", name, target}, root + "/src", &s) != 0) return -1;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    std::string base = "/tmp";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-n") && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-d") && i + 1 < argc) base = argv[++i];
    }
    std::string tmpl = base + "/vskcopyXXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back('\0');
    if (!mkdtemp(t.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = t.data();
    std::filesystem::create_directories(root + "/src");
    std::printf("making 1 GiB and 10000 small files in %s ...\n", root.c_str());
    std::fflush(stdout);
    make_sets(root);

    struct Set {
        const char* name;
        std::vector<double> vsk, cp;
    } sets[] = {{"big.bin", {}, {}}, {"small", {}, {}}};
    int n = 0;
    for (int r = 0; r <= rounds; ++r) {
        for (Set& s : sets) {
            for (int k = 0; k < 2; ++k) {
                bool vskfirst = (r % 2 == 0);
                bool usevsk = (k == 0) == vskfirst;
                std::string target = root + "/t" + std::to_string(n++);
                std::filesystem::create_directories(target);
                double secs = usevsk ? vsk_copy(root, s.name, target) : cp_copy(root, s.name, target);
                std::filesystem::remove_all(target);
                sync();
                if (secs < 0) {
                    std::fprintf(stderr, "%s of %s failed\n", usevsk ? "vsk" : "cp -a", s.name);
                    std::filesystem::remove_all(root);
                    return 1;
                }
                if (r == 0) continue;  // warm-up
                (usevsk ? s.vsk : s.cp).push_back(secs);
            }
        }
    }
    std::printf("%-22s %10s %10s %8s\n", "set", "vsk F5 s", "cp -a s", "ratio");
    for (const Set& s : sets) {
        double a = median(s.vsk), b = median(s.cp);
        std::printf("%-22s %10.3f %10.3f %8.2f\n",
                    std::strcmp(s.name, "small") ? "1 GiB file" : "10000 files, 100 dirs", a, b, b > 0 ? a / b : 0);
    }
    std::filesystem::remove_all(root);
    return 0;
}
