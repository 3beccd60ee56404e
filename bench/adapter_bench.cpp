// Times the LHA adapter's extraction of one member of a 1098-member LZH
// against liblhasa's own command, lhasa, extracting the same member.
//
//   adapter_bench [-n ROUNDS] [-k]
//
// Makes 1098 small files in a temporary directory, packs them with jlha
// (header level 1), then per round runs, in an order that alternates
// round by round, "LHA e -r2p1 ARCHIVE out/ MEMBER" and "lhasa e ARCHIVE
// MEMBER" (each a whole process, the extracted file removed afterwards),
// for ROUNDS rounds (default 41) after three of warm-up. Printed: the
// median wall time of each and the median of the per-round ratio
// adapter / lhasa. -k keeps the temporary directory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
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

constexpr int MEMBERS = 1098;
using Argv = std::vector<std::string>;

using bench::median;
using bench::spawn;

}  // namespace

int main(int argc, char** argv) {
    int rounds = 41;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-n") && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-k")) keep = true;
    }
    std::string bin = VSK_BIN;
    std::string lha = bin.substr(0, bin.rfind('/')) + "/adapters/LHA";
    char tmpl[] = "/tmp/vsk-adapter-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl, src = dir + "/src", out = dir + "/out";
    mkdir(src.c_str(), 0755);
    mkdir(out.c_str(), 0755);
    Argv pack{"lha", "a1y", dir + "/big.lzh"};
    for (int i = 0; i < MEMBERS; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%04d.TXT", i);
        std::ofstream f(src + "/" + name);
        for (int k = 0; k < 20 + i % 50; ++k) f << "member " << i << " line " << k << "\n";
        pack.push_back(name);
    }
    if (spawn(pack, src) != 0) {
        std::fprintf(stderr, "adapter_bench: jlha's lha could not pack the files\n");
        return 1;
    }
    const std::string member = "F0549.TXT";
    Argv adapter{lha, "e", "-r2p1", dir + "/big.lzh", out + "/", member};
    Argv lhasa{"lhasa", "e", dir + "/big.lzh", member};
    std::vector<double> ta, tl, ratio;
    for (int r = -3; r < rounds; ++r) {
        double a = 0, l = 0;
        for (int k = 0; k < 2; ++k) {
            bool adapterfirst = (r + k) % 2 == 0;
            if (adapterfirst) {
                if (spawn(adapter, dir, &a) != 0) std::fprintf(stderr, "adapter_bench: LHA failed\n");
                unlink((out + "/" + member).c_str());
            } else {
                if (spawn(lhasa, out, &l) != 0) std::fprintf(stderr, "adapter_bench: lhasa failed\n");
                unlink((out + "/" + member).c_str());
            }
        }
        if (r < 0) continue;
        ta.push_back(a);
        tl.push_back(l);
        ratio.push_back(a / l);
    }
    std::printf("E of one member of a %d-member LZH, median of %d rounds:\n", MEMBERS, rounds);
    std::printf("  LHA adapter  %8.2f ms\n", median(ta) * 1e3);
    std::printf("  lhasa e      %8.2f ms\n", median(tl) * 1e3);
    std::printf("  ratio adapter / lhasa: %.2f\n", median(ratio));
    if (keep) std::printf("kept %s\n", dir.c_str());
    else spawn({"rm", "-rf", dir}, "/");
    return 0;
}
