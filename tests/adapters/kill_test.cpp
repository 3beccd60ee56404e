// kill -9 at points spread over the run of every command that changes an
// archive (add, update, move, delete, and the store-back of an edited
// member, in LZH, ZIP and ARC): afterwards the archive is either the old
// one, byte for byte, or the whole new one, and no moved file is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../support/runproc.h"

using runproc::slurp;

namespace {

namespace fs = std::filesystem;

void spit(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// Starts argv in cwd in a session (and process group) of its own, output
// thrown away.
runproc::Started launch(const std::vector<std::string>& argv, const std::string& cwd) {
    runproc::How how;
    how.out = how.err = "/dev/null";
    return runproc::start(argv, cwd, how);
}

int ended(runproc::Started s) { return runproc::finish(s).code; }

// The seed of the random kill times: VSK_KILL_SEED when set, else the
// clock's; printed, so that a failing run can be repeated.
unsigned killseed() {
    const char* e = getenv("VSK_KILL_SEED");
    unsigned seed = e && *e ? static_cast<unsigned>(std::strtoul(e, nullptr, 10)) : static_cast<unsigned>(time(nullptr));
    std::printf("kill times: VSK_KILL_SEED=%u\n", seed);
    return seed;
}

// Every member's bytes by its path, as the system's own tool extracts
// them; empty when the archive cannot be read whole.
std::map<std::string, std::string> contents(const std::string& kind, const std::string& archive,
                                            const std::string& scratch) {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    std::string cmd = "cd '" + scratch + "' && ";
    if (kind == "lzh") cmd += "lha xqf '" + archive + "'";
    if (kind == "zip") cmd += "unzip -qo '" + archive + "'";
    if (kind == "arc") cmd += "arc x '" + archive + "'";
    std::map<std::string, std::string> m;
    if (system((cmd + " >/dev/null 2>&1").c_str()) != 0) {
        ADD_FAILURE() << cmd;
        return m;
    }
    for (const auto& e : fs::recursive_directory_iterator(scratch))
        if (e.is_regular_file()) m[fs::relative(e.path(), scratch).string()] = slurp(e.path().string());
    return m;
}

struct Job {
    const char* kind;
    const char* what;
    std::vector<std::string> args;  // after the tool; "@A" is the archive, "@F" the file named
    const char* tool;
    bool moves;
    bool storeback;  // the file named is a work file in tmp/, named like a member
};

class Kill : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vsk-kill-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        top = tmpl;
    }
    void TearDown() override { fs::remove_all(top); }

    // A fresh place: the archive of three members (one large), and the
    // file the command names; the archive's path.
    std::string lay(const Job& j, const std::string& dir) {
        fs::remove_all(dir);
        fs::create_directories(dir + "/tmp");
        std::string big;
        std::mt19937 r(7);
        for (int i = 0; i < 100000; ++i) big += static_cast<char>('a' + r() % 3);
        spit(dir + "/A.TXT", "first\n");
        spit(dir + "/B.TXT", "second\n");
        spit(dir + "/BIG.TXT", big);
        std::string k = j.kind, arc = dir + "/T." + (k == "lzh" ? "LZH" : k == "zip" ? "ZIP" : "ARC");
        std::string cmd = "cd '" + dir + "' && touch -d '-1 day' A.TXT B.TXT BIG.TXT && ";
        if (k == "lzh") cmd += "lha aqy '" + arc + "' A.TXT B.TXT BIG.TXT";
        if (k == "zip") cmd += "zip -q '" + arc + "' A.TXT B.TXT BIG.TXT";
        if (k == "arc") cmd += "arc a '" + arc + "' A.TXT B.TXT BIG.TXT";
        EXPECT_EQ(system((cmd + " >/dev/null 2>&1").c_str()), 0);
        for (const char* n : {"A.TXT", "B.TXT", "BIG.TXT"}) fs::remove(dir + "/" + n);
        std::string more;
        for (int i = 0; i < 100000; ++i) more += static_cast<char>('k' + r() % 5);
        if (j.storeback) spit(dir + "/tmp/A.TXT", "first\nedited\n" + more);
        else spit(dir + "/NEW.TXT", more);
        return arc;
    }
    std::vector<std::string> argv(const Job& j, const std::string& arc, const std::string& dir) {
        std::vector<std::string> v{std::string(ADAPTER_DIR) + "/" + j.tool};
        for (const std::string& a : j.args)
            v.push_back(a == "@A" ? arc : a == "@F" ? dir + (j.storeback ? "/tmp/A.TXT" : "/NEW.TXT") : a);
        return v;
    }
    std::string top;
};

TEST_F(Kill, AKilledCommandLeavesTheOldArchiveOrTheWholeNewOneAndNoMovedFileLost) {
    const std::vector<Job> jobs = {
        {"lzh", "a", {"a", "", "-a+", "@A", "@F"}, "LHA", false, false},
        {"lzh", "u", {"u", "", "-a+", "@A", "@F"}, "LHA", false, false},
        {"lzh", "m", {"m", "", "-a+", "@A", "@F"}, "LHA", true, false},
        {"lzh", "d", {"d", "-m1r2p1", "@A", " ", "B.TXT"}, "LHA", false, false},
        {"lzh", "store-back", {"m", "-a1m1", "@A", "@F"}, "LHA", true, true},
        {"zip", "a", {"-a", "@A", "@F"}, "PKZIP", false, false},
        {"zip", "u", {"-u", "@A", "@F"}, "PKZIP", false, false},
        {"zip", "m", {"-mu", "@A", "@F"}, "PKZIP", true, false},
        {"zip", "d", {"@A", "-d", "B.TXT"}, "PKZIP", false, false},
        {"zip", "store-back", {"-mu", "@A", "@F"}, "PKZIP", true, true},
        {"arc", "a", {"a", "@A", "@F"}, "PAK", false, false},
        {"arc", "m", {"m", "@A", "@F"}, "PAK", true, false},
        {"arc", "d", {"d", "@A", "B.TXT"}, "PAK", false, false},
        {"arc", "store-back", {"-u", "/m /s", "@A", "@F"}, "PAK", true, true},
    };
    const unsigned seed = killseed();
    std::mt19937 rnd(seed);
    const int KILLS = 8;
    int old = 0, whole = 0;
    for (const Job& j : jobs) {
        SCOPED_TRACE(std::string(j.kind) + " " + j.what + " (VSK_KILL_SEED=" + std::to_string(seed) + ")");
        // The run left alone: what the new archive holds, and how long it takes.
        std::string dir = top + "/ref";
        std::string arc = lay(j, dir);
        std::string moved = slurp(dir + (j.storeback ? "/tmp/A.TXT" : "/NEW.TXT"));
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(ended(launch(argv(j, arc, dir), dir)), 0);
        auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
        std::map<std::string, std::string> after = contents(j.kind, arc, top + "/x");
        ASSERT_FALSE(after.empty());
        std::string base = top + "/base";
        lay(j, base);
        for (int k = 0; k < KILLS; ++k) {
            dir = top + "/k";
            fs::remove_all(dir);
            fs::copy(base, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            arc = dir + arc.substr(arc.rfind('/'));
            std::string before = slurp(arc);
            runproc::Started s = launch(argv(j, arc, dir), dir);
            std::this_thread::sleep_for(std::chrono::microseconds(rnd() % (took.count() + 1)));
            kill(-s.pid, SIGKILL);
            ended(s);
            std::string now = slurp(arc);
            bool isold = now == before;
            if (isold) {
                ++old;
            } else {
                ++whole;
                EXPECT_EQ(contents(j.kind, arc, top + "/x"), after) << "kill " << k << ": a damaged archive";
            }
            if (j.moves) {
                std::string f = dir + (j.storeback ? "/tmp/A.TXT" : "/NEW.TXT");
                if (isold || fs::exists(f)) {
                    EXPECT_EQ(slurp(f), moved) << "kill " << k << ": a moved file lost";
                }
            }
        }
    }
    std::printf("kill -9: %d runs left the old archive, %d the new one\n", old, whole);
}

}  // namespace
