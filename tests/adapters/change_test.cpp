// Changing an archive: what the adapters promise when two commands meet on
// one archive, when a run is cut short, and what a rewritten archive keeps.
// The adapters run as real processes on archives made by the real archivers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../runproc.h"

using runproc::Proc;
using runproc::run;
using runproc::slurp;

namespace {

const std::string ADAPTERS = ADAPTER_DIR;

std::string tool(const std::string& name) { return ADAPTERS + "/" + name; }

void spit(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

bool exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// A command started and not waited for: its output goes to files.
struct Started {
    pid_t pid = -1;
    std::string out, err;
};

Started start(const std::vector<std::string>& argv, const std::string& cwd) {
    Started s;
    s.out = runproc::catchfile();
    s.err = runproc::catchfile();
    s.pid = fork();
    if (s.pid == 0) {
        setsid();
        if (chdir(cwd.c_str()) != 0) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int o = open(s.out.c_str(), O_WRONLY | O_TRUNC);
        int e = open(s.err.c_str(), O_WRONLY | O_TRUNC);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> av;
        for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        execv(av[0], av.data());
        _exit(127);
    }
    return s;
}

Proc finish(Started& s) {
    Proc p;
    int status = 0;
    if (s.pid > 0 && waitpid(s.pid, &status, 0) == s.pid && WIFEXITED(status)) p.code = WEXITSTATUS(status);
    p.out = slurp(s.out);
    p.err = slurp(s.err);
    unlink(s.out.c_str());
    unlink(s.err.c_str());
    return p;
}

class Change : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vsk-change-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        top = tmpl;
        dir = top + "/w";
        mkdir(dir.c_str(), 0755);
    }
    void TearDown() override {
        std::string cmd = "chmod -R u+rwx '" + top + "' 2>/dev/null; rm -rf '" + top + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string at(const std::string& rel) const { return dir + "/" + rel; }
    void make(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
        Proc p = run(argv, dir, env);
        ASSERT_EQ(p.code, 0) << argv[0] << ": " << p.out << p.err;
    }
    std::string top, dir;
};

// One archiver's words for the concurrency rounds.
struct Kind {
    const char* name;
    const char* archive;
    std::vector<std::string> make;               // the system archiver making it from seed.txt
    std::vector<std::string> move;               // the adapter moving one file in (the file follows)
    std::vector<std::string> extract;            // the adapter extracting everything to out/ (archive after [1])
};

const Kind KINDS[] = {
    {"LHA m", "t.lzh", {"lha", "a1y", "t.lzh", "seed.txt"}, {"LHA", "m", "-a1m1"}, {"LHA", "x", "-r2p1"}},
    {"PKZIP -mu", "t.zip", {"zip", "-qX", "t.zip", "seed.txt"}, {"PKZIP", "-mu"}, {"PKUNZIP", "-n"}},
    {"PAK -u /m /s", "T.ARC", {"arc", "a", "T.ARC", "SEED.TXT"}, {"PAK", "-u", "/m /s"}, {"PKUNPAK", "-n"}},
};

// Two moves into one archive at once, round after round: both commands
// succeed, both files are in the archive with their bytes, and both are
// gone from the disk; no moved file is lost.
TEST_F(Change, TwoMovesIntoOneArchiveAtOnceLoseNothing) {
    for (const Kind& k : KINDS) {
        SCOPED_TRACE(k.name);
        bool arc = std::string(k.archive) == "T.ARC";
        std::string seed = arc ? "SEED.TXT" : "seed.txt";
        spit(at(seed), "seed\n");
        make(k.make, {"LC_ALL=C.UTF-8"});
        unlink(at(seed).c_str());
        std::vector<std::string> moved;
        for (int round = 0; round < 6; ++round) {
            Started s[2];
            for (int j = 0; j < 2; ++j) {
                std::string n = std::string(arc ? "F" : "f") + std::to_string(round) + (j ? "B" : "A") + ".TXT";
                std::string body;
                for (int line = 0; line < 2000; ++line) body += n + " line " + std::to_string(line) + "\n";
                spit(at(n), body);
                moved.push_back(n);
            }
            for (int j = 0; j < 2; ++j) {
                std::vector<std::string> argv{tool(k.move[0])};
                argv.insert(argv.end(), k.move.begin() + 1, k.move.end());
                argv.push_back(at(k.archive));
                argv.push_back(at(moved[moved.size() - 2 + static_cast<std::size_t>(j)]));
                s[j] = start(argv, dir);
            }
            for (int j = 0; j < 2; ++j) {
                Proc p = finish(s[j]);
                EXPECT_EQ(p.code, 0) << p.err;
            }
        }
        std::vector<std::string> argv{tool(k.extract[0])};
        argv.insert(argv.end(), k.extract.begin() + 1, k.extract.end());
        argv.push_back(at(k.archive));
        argv.push_back(at("out/"));
        argv.push_back(" ");
        Proc x = run(argv, dir);
        EXPECT_EQ(x.code, 0) << x.err;
        for (const std::string& n : moved) {
            EXPECT_FALSE(exists(at(n))) << n << " still on the disk";
            std::string body;
            for (int line = 0; line < 2000; ++line) body += n + " line " + std::to_string(line) + "\n";
            EXPECT_TRUE(slurp(at("out/" + n)) == body) << n << " not in the archive whole";
        }
        EXPECT_EQ(slurp(at("out/" + seed)), "seed\n");
        std::string cmd = "rm -rf '" + at("out") + "' '" + at(k.archive) + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
}

// A delete beside a move: the delete is not undone, the moved file is in.
TEST_F(Change, ADeleteBesideAMoveKeepsBoth) {
    for (int round = 0; round < 6; ++round) {
        spit(at("a.txt"), "aaa\n");
        spit(at("b.txt"), "bbb\n");
        make({"zip", "-qX", "t.zip", "a.txt", "b.txt"});
        unlink(at("a.txt").c_str());
        spit(at("c.txt"), std::string(200000, 'c'));
        Started d = start({tool("PKZIP"), at("t.zip"), "-d", "a.txt"}, dir);
        Started m = start({tool("PKZIP"), "-mu", at("t.zip"), at("c.txt")}, dir);
        Proc pd = finish(d), pm = finish(m);
        EXPECT_EQ(pd.code, 0) << pd.err;
        EXPECT_EQ(pm.code, 0) << pm.err;
        Proc l = run({tool("PKUNZIP"), "-v", at("t.zip")}, dir);
        EXPECT_EQ(l.out.find("a.txt"), std::string::npos) << l.out;
        EXPECT_NE(l.out.find("b.txt"), std::string::npos) << l.out;
        EXPECT_NE(l.out.find("c.txt"), std::string::npos) << l.out;
        unlink(at("t.zip").c_str());
    }
}

// Two commands making one new archive at once: both files are in it.
TEST_F(Change, TwoCommandsMakingOneNewArchiveKeepBothFiles) {
    for (int round = 0; round < 6; ++round) {
        spit(at("a.txt"), "aaa\n");
        spit(at("b.txt"), "bbb\n");
        Started a = start({tool("LHA"), "a", at("new.lzh"), at("a.txt")}, dir);
        Started b = start({tool("LHA"), "a", at("new.lzh"), at("b.txt")}, dir);
        Proc pa = finish(a), pb = finish(b);
        EXPECT_EQ(pa.code, 0) << pa.err;
        EXPECT_EQ(pb.code, 0) << pb.err;
        Proc l = run({tool("LHA"), "l", at("new.lzh")}, dir);
        EXPECT_NE(l.out.find("a.txt"), std::string::npos) << l.out;
        EXPECT_NE(l.out.find("b.txt"), std::string::npos) << l.out;
        unlink(at("new.lzh").c_str());
    }
}

// A lock held by another command: after a short wait the command refuses
// in one line, and the archive keeps its bytes.
TEST_F(Change, ALockHeldElsewhereIsWaitedForThenRefused) {
    spit(at("a.txt"), "aaa\n");
    spit(at("b.txt"), "bbb\n");
    make({"lha", "a1y", "t.lzh", "a.txt", "b.txt"});
    std::string before = slurp(at("t.lzh"));
    int fd = open(at("t.lzh").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    time_t t0 = time(nullptr);
    Proc p = run({tool("LHA"), "d", at("t.lzh"), "a.txt"}, dir);
    EXPECT_GE(time(nullptr) - t0, 2);
    close(fd);
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.err, "LHA: " + at("t.lzh") + " is in use by another command: not changed\n");
    EXPECT_EQ(slurp(at("t.lzh")), before);
    // Let go of in time, it is waited for.
    fd = open(at("t.lzh").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    Started s = start({tool("LHA"), "d", at("t.lzh"), "a.txt"}, dir);
    usleep(300000);
    close(fd);
    p = finish(s);
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(p.out, "deleted a.txt\n");
}

// An archive replaced behind the command's back (by a program that takes
// no lock) while the archiver works: the command's copy does not replace
// it, and says so.
TEST_F(Change, AnArchiveReplacedMeanwhileIsNotOverwritten) {
    spit(at("a.txt"), "aaa\n");
    spit(at("b.txt"), "bbb\n");
    make({"zip", "-qX", "t.zip", "a.txt", "b.txt"});
    make({"zip", "-qX", "other.zip", "b.txt"});
    std::string other = slurp(at("other.zip"));
    std::string bin = top + "/bin";
    mkdir(bin.c_str(), 0755);
    spit(bin + "/zip", "#!/bin/sh\ncp \"$OTHER\" \"$ARCHIVE.x\" && mv \"$ARCHIVE.x\" \"$ARCHIVE\"\nexec /usr/bin/zip \"$@\"\n");
    chmod((bin + "/zip").c_str(), 0755);
    Proc p = run({tool("PKZIP"), at("t.zip"), "-d", "a.txt"}, dir,
                 {"PATH=" + bin + ":/usr/bin:/bin", "OTHER=" + at("other.zip"), "ARCHIVE=" + at("t.zip")});
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.err, "PKZIP: " + at("t.zip") + " was changed by another program meanwhile: not replaced\n");
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(slurp(at("t.zip")), other);
}

}  // namespace
