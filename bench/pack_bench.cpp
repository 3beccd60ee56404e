// Times and sizes of LHA a (the program's own -lh5- packer) against jlha's
// lha, where it is installed, on the same files.
//
//   pack_bench [-n ROUNDS] [-k]
//
// Sets made in a temporary directory: "small", 2000 source files (the
// first ones of /usr/include, else generated text); "doc", text files of
// /usr/share/doc (not the compressed ones); "big", one 100 MB file of
// /usr/include text repeated. Each set is packed by "LHA a -r2x1a+" (the
// directory list's B) and by "lha a1q" with the same names, in an order
// that alternates round by round, ROUNDS rounds (default 5) after one of
// warm-up, a fresh archive each time. Printed for each set: the median
// wall times, their ratio LHA / jlha, the archive sizes and their ratio.
// The big set's archive is then checked: lhasa tests it, and the file
// LHA x extracts must equal the original. -k keeps the directory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spawn.h"

namespace {

using Argv = std::vector<std::string>;
using bench::median;
using bench::spawn;

uint64_t sizeof_file(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Regular files below `root` (relative paths), walked in name order, at
// most `max` of them, none larger than `limit`; `skip` ends a name left out.
void files(const std::string& root, const std::string& rel, std::size_t max, uint64_t limit, const char* skip,
           std::vector<std::string>& out) {
    std::string d = rel.empty() ? root : root + "/" + rel;
    DIR* dp = opendir(d.c_str());
    if (!dp) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dp))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(dp);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        if (out.size() >= max) return;
        std::string r = rel.empty() ? n : rel + "/" + n;
        struct stat st;
        if (lstat((root + "/" + r).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            files(root, r, max, limit, skip, out);
        } else if (S_ISREG(st.st_mode) && st.st_size > 0 && static_cast<uint64_t>(st.st_size) <= limit) {
            bool plain = true;
            for (char c : r)
                if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._-+/", c))) plain = false;
            std::size_t sl = std::strlen(skip);
            if (plain && !(sl && r.size() > sl && r.compare(r.size() - sl, sl, skip) == 0)) out.push_back(r);
        }
    }
}

// Copies the files into `to`, keeping their relative paths; false when
// none could be.
bool copyset(const std::string& from, const std::vector<std::string>& rels, const std::string& to) {
    for (const std::string& r : rels) {
        std::string dst = to + "/" + r;
        for (std::size_t k = dst.find('/', to.size() + 1); k != std::string::npos; k = dst.find('/', k + 1))
            mkdir(dst.substr(0, k).c_str(), 0755);
        std::ifstream in(from + "/" + r, std::ios::binary);
        std::ofstream out(dst, std::ios::binary);
        out << in.rdbuf();
    }
    return !rels.empty();
}

struct Set {
    std::string name, dir;
    std::vector<std::string> rels;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-n") && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-k")) keep = true;
    }
    std::string bin = VSK_BIN;
    std::string lha = bin.substr(0, bin.rfind('/')) + "/adapters/LHA";
    bool jlha = spawn({"sh", "-c", "command -v lha"}, "/") == 0;
    char tmpl[] = "/tmp/vsk-pack-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string top = tmpl;

    std::vector<Set> sets;
    {
        Set s{"2000 small source files", top + "/small", {}};
        mkdir(s.dir.c_str(), 0755);
        std::vector<std::string> rels;
        files("/usr/include", "", 2000, 64 * 1024, "", rels);
        if (!copyset("/usr/include", rels, s.dir)) {
            for (int i = 0; i < 2000; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "F%04d.C", i);
                std::ofstream f(s.dir + "/" + name);
                for (int k = 0; k < 20 + i % 80; ++k) f << "int f" << i << "_" << k << "(void) { return " << k * i << "; }\n";
                rels.push_back(name);
            }
        }
        s.rels = rels;
        sets.push_back(s);
    }
    {
        Set s{"text of /usr/share/doc", top + "/doc", {}};
        mkdir(s.dir.c_str(), 0755);
        files("/usr/share/doc", "", 3000, 4 << 20, ".gz", s.rels);
        if (copyset("/usr/share/doc", s.rels, s.dir)) sets.push_back(s);
    }
    {
        Set s{"one 100 MB file", top + "/big", {"big.txt"}};
        mkdir(s.dir.c_str(), 0755);
        std::vector<std::string> rels;
        files("/usr/include", "", 100000, 1 << 20, "", rels);
        std::ofstream out(s.dir + "/big.txt", std::ios::binary);
        const uint64_t want = 100000000;
        uint64_t n = 0;
        for (std::size_t k = 0; n < want; ++k) {
            std::string chunk;
            if (rels.empty()) {
                chunk = "line " + std::to_string(k) + " of generated text\n";
            } else {
                std::ifstream in("/usr/include/" + rels[k % rels.size()], std::ios::binary);
                chunk.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            if (n + chunk.size() > want) chunk.resize(want - n);
            out << chunk;
            n += chunk.size();
        }
        sets.push_back(s);
    }

    std::printf("LHA a (own -lh5-) against jlha's lha a1q%s, median of %d rounds:\n", jlha ? "" : " (not installed)",
                rounds);
    std::printf("  %-26s %10s %10s %6s %12s %12s %7s\n", "set", "LHA ms", "jlha ms", "time", "LHA bytes", "jlha bytes",
                "size");
    for (const Set& s : sets) {
        std::string ours = top + "/ours.lzh", theirs = top + "/theirs.lzh";
        Argv own{lha, "a", "", "-r2x1a+", ours, ""};
        Argv j{"lha", "a1q", theirs};
        j.insert(j.end(), s.rels.begin(), s.rels.end());
        std::vector<double> to, tj, ratio;
        uint64_t so = 0, sj = 0;
        for (int r = -1; r < rounds; ++r) {
            double a = 0, b = 0;
            for (int k = 0; k < 2; ++k) {
                bool first = (r + k) % 2 == 0;
                if (first) {
                    unlink(ours.c_str());
                    if (spawn(own, s.dir, &a) != 0) std::fprintf(stderr, "pack_bench: LHA a failed on %s\n", s.name.c_str());
                    so = sizeof_file(ours);
                } else if (jlha) {
                    unlink(theirs.c_str());
                    if (spawn(j, s.dir, &b) != 0) std::fprintf(stderr, "pack_bench: jlha failed on %s\n", s.name.c_str());
                    sj = sizeof_file(theirs);
                }
            }
            if (r < 0) continue;
            to.push_back(a);
            if (jlha) {
                tj.push_back(b);
                ratio.push_back(a / b);
            }
        }
        if (jlha)
            std::printf("  %-26s %10.1f %10.1f %6.2f %12llu %12llu %7.4f\n", s.name.c_str(), median(to) * 1e3,
                        median(tj) * 1e3, median(ratio), static_cast<unsigned long long>(so),
                        static_cast<unsigned long long>(sj), static_cast<double>(so) / static_cast<double>(sj));
        else
            std::printf("  %-26s %10.1f %10s %6s %12llu\n", s.name.c_str(), median(to) * 1e3, "-", "-",
                        static_cast<unsigned long long>(so));
        if (s.name == "one 100 MB file") {
            bool tested = spawn({"lhasa", "t", ours}, top) == 0;
            std::string back = top + "/back";
            mkdir(back.c_str(), 0755);
            bool same = spawn({lha, "x", "-r2p1", ours, back + "/", " "}, top) == 0 &&
                        spawn({"cmp", "-s", s.dir + "/big.txt", back + "/big.txt"}, top) == 0;
            std::printf("  100 MB round trip: lhasa t %s, LHA x %s\n", tested ? "ok" : "FAILED",
                        same ? "identical" : "DIFFERENT");
        }
        unlink(ours.c_str());
        unlink(theirs.c_str());
    }
    if (keep) std::printf("kept %s\n", top.c_str());
    else spawn({"rm", "-rf", top}, "/");
    return 0;
}
