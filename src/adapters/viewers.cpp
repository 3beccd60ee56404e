// KEPO, LESS and VZ on Linux: the archive viewer (the archive's listing in
// the pager), the pager (less) and the editor ($VISUAL, else
// sensible-editor, else vi).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../core/sjis.h"
#include "adapters.h"
#include "common.h"

namespace adapt {

namespace {

// A file name beginning with "-" reaches the program as "./-name", never
// as an option; every other argument goes as it is.
std::string asname(const std::string& a) {
    struct stat st;
    if (!a.empty() && a[0] == '-' && stat(a.c_str(), &st) == 0) return "./" + a;
    return a;
}

[[noreturn]] void execute(std::vector<std::string> argv) {
    std::vector<char*> av;
    for (std::string& a : argv) av.push_back(&a[0]);
    av.push_back(nullptr);
    execv(av[0], av.data());
    fail("cannot start " + shown(argv[0]) + ": " + std::strerror(errno));
}

// The archive's kind from its first bytes (or its extension).
char kindof(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open " + shown(path) + ": " + std::strerror(errno));
    char b[32] = {};
    ssize_t n = ::read(fd, b, sizeof b);
    ::close(fd);
    if (n >= 4 && std::memcmp(b, "PK", 2) == 0) return 'z';
    if (n >= 2 && b[0] == 0x1A) return 'a';
    if (n >= 7 && b[2] == '-' && b[3] == 'l' && b[6] == '-') return 'l';
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    for (char& c : ext) c = static_cast<char>(asciiupper(static_cast<unsigned char>(c)));
    if (ext == ".ZIP") return 'z';
    if (ext == ".ARC" || ext == ".PAK") return 'a';
    return 'l';  // LZH, also inside a self-extracting file
}

}  // namespace

int kepo_main(int argc, char** argv) {
    std::string archive;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] && argv[i][0] != '-') archive = argv[i];
    if (archive.empty()) fail("usage: KEPO [-NA] archive");
    std::string less = findtool("less");
    if (less.empty()) fail("showing an archive needs less: apt-get install less");
    char kind = kindof(archive);
    // The listing into a private file, then the pager on it.
    std::string tmpl = tmpdir() + "/vsk-list-XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back(0);
    int fd = mkstemp(t.data());
    if (fd < 0) fail("cannot make a file for the listing: " + std::string(std::strerror(errno)));
    std::string listing = t.data();
    std::fflush(stdout);
    int saved = dup(1);
    dup2(fd, 1);
    std::string a0 = kind == 'z' ? "PKUNZIP" : kind == 'a' ? "PKUNPAK" : "LHA";
    std::string a1 = kind == 'l' ? "l" : "-v";
    std::string a2 = archive;
    char* av[] = {&a0[0], &a1[0], &a2[0], nullptr};
    std::string head = shown(archive) + "\n\n";
    writeall(1, head.data(), head.size());
    int rc = 0;
    if (kind == 'z') {
        // PKUNZIP is a program of its own, beside this one.
        rc = runtool({selfdir() + "/PKUNZIP", "-v", archive}, "", {}, 1);
    } else {
        rc = kind == 'a' ? pkunpak_main(3, av) : lha_main(3, av);
    }
    std::fflush(stdout);
    dup2(saved, 1);
    ::close(saved);
    ::close(fd);
    int shown_rc = rc == 0 ? runtool({less, listing}) : -1;
    ::unlink(listing.c_str());
    if (rc != 0) return rc;
    return shown_rc == 0 ? 0 : 1;
}

int less_main(int argc, char** argv) {
    std::string less = findtool("less");
    if (less.empty()) fail("the pager needs less: apt-get install less");
    std::vector<std::string> args{less};
    for (int i = 1; i < argc; ++i)
        if (argv[i][0]) args.push_back(asname(argv[i]));
    execute(args);
}

int vz_main(int argc, char** argv) {
    // $VISUAL may hold arguments ("emacs -nw"): split at blanks, never
    // through a shell.
    std::vector<std::string> cmd;
    const char* visual = std::getenv("VISUAL");
    if (visual && *visual) {
        for (const std::string& w : splitat(visual, " \t"))
            if (!w.empty()) cmd.push_back(w);
        if (!cmd.empty() && cmd[0].find('/') == std::string::npos) {
            std::string p = findtool(cmd[0]);
            if (p.empty()) fail("VISUAL names " + shown(cmd[0]) + ", which is not found");
            cmd[0] = p;
        }
    }
    if (cmd.empty()) {
        std::string p = findtool("sensible-editor");
        if (p.empty()) p = findtool("vi");
        if (p.empty()) fail("no editor: set VISUAL, or apt-get install sensible-utils vim-tiny");
        cmd.push_back(p);
    }
    for (int i = 1; i < argc; ++i)
        if (argv[i][0]) cmd.push_back(asname(argv[i]));
    execute(cmd);
}

}  // namespace adapt
