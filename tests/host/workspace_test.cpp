// The private work directories of the Linux host: made 0700 under TMP,
// removed whole and only where they are ours, and swept at the next start
// when the process that made them is gone.
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "../../src/host/workspace.h"

namespace fs = std::filesystem;

namespace {

class WorkSpacesTest : public ::testing::Test {
protected:
    std::string top;
    void SetUp() override {
        char tmpl[] = "/tmp/vskwsXXXXXX";
        top = mkdtemp(tmpl);
        setenv("TMP", top.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMP");
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    static unsigned mode(const std::string& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
    }
    // A process number no process has: a child that has ended.
    static pid_t deadpid() {
        pid_t p = fork();
        if (p == 0) _exit(0);
        waitpid(p, nullptr, 0);
        return p;
    }
};

TEST_F(WorkSpacesTest, EachOperationGetsAPrivateDirectoryAndOnlyThoseAreRemoved) {
    std::ofstream(top + "/outside") << "not ours";
    fs::create_directory(top + "/other");
    std::string root;
    {
        host::WorkSpaces w;
        std::string why;
        std::string a = w.make(why), b = w.make(why);
        root = w.root();
        ASSERT_FALSE(a.empty()) << why;
        std::string head = top + "/vsk-" + std::to_string(getpid()) + "-";
        ASSERT_EQ(root.compare(0, head.size(), head), 0) << root;
        EXPECT_EQ(root.size(), head.size() + 7);
        EXPECT_EQ(mode(root.substr(0, root.size() - 1)), 0700u);
        EXPECT_EQ(a.compare(0, root.size(), root), 0);
        EXPECT_NE(a, b);
        EXPECT_EQ(mode(a.substr(0, a.size() - 1)), 0700u);
        EXPECT_TRUE(fs::is_empty(a));
        // What a program run on a copy may leave: a file, a link out of
        // the directory, a directory without rights in it.
        std::ofstream(a + "COPY.TXT") << "copy";
        fs::create_symlink(top + "/outside", a + "link");
        fs::create_directories(a + "sub/deeper");
        std::ofstream(a + "sub/deeper/f") << "x";
        chmod((a + "sub").c_str(), 0);
        for (const std::string& not_one : {top + "/other/", root, std::string("/etc/"), a + "sub/", root + "../other/"})
            w.drop(not_one);
        EXPECT_TRUE(fs::exists(top + "/other"));
        EXPECT_TRUE(fs::exists(a + "COPY.TXT"));
        w.drop(a);
        EXPECT_FALSE(fs::exists(a));
        EXPECT_TRUE(fs::exists(b));
        EXPECT_TRUE(fs::exists(top + "/outside"));
    }
    // The end of the services takes the whole private directory.
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(top + "/outside"));
    EXPECT_TRUE(fs::exists(top + "/other"));
}

TEST_F(WorkSpacesTest, AParentThatCannotTakeOneSaysWhy) {
    setenv("TMP", (top + "/missing").c_str(), 1);
    host::WorkSpaces w;
    std::string why;
    EXPECT_EQ(w.make(why), "");
    EXPECT_NE(why.find(top + "/missing"), std::string::npos) << why;
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
    // TMPDIR when TMP is unset.
    unsetenv("TMP");
    setenv("TMPDIR", top.c_str(), 1);
    EXPECT_EQ(host::WorkSpaces::parent(), top);
    unsetenv("TMPDIR");
    EXPECT_EQ(host::WorkSpaces::parent(), "/tmp");
}

TEST_F(WorkSpacesTest, TheSweepRemovesWhatGoneProcessesOfThisUserLeftAndNothingElse) {
    std::string dead = std::to_string(deadpid()), alive = std::to_string(getppid());
    fs::create_directory(top + "/target");
    std::ofstream(top + "/target/keep") << "k";
    struct Entry {
        std::string name;
        char kind;  // d directory, l link to target/, f file
        bool old;   // last changed long before any process now alive started
        bool stranger;  // owned by another user
        bool swept;
    };
    std::vector<Entry> table = {
        {"vsk-" + dead + "-abcdef", 'd', false, false, true},
        {"vsk-" + alive + "-Old123", 'd', true, false, true},  // its number was given out again
        {"vsk-" + alive + "-aaaaaa", 'd', false, false, false},
        {"vsk-" + dead + "-abc", 'd', false, false, false},
        {"vsk-" + dead + "-abcdefg", 'd', false, false, false},
        {"vsk-x" + dead + "-abcdef", 'd', false, false, false},
        {"vsk-" + dead + "-zzzzzz", 'l', false, false, false},
        {"vsk-" + dead + "-qqqqqq", 'f', false, false, false},
        {"vsk-" + dead + "-sssss1", 'd', false, true, false},
    };
    // Without the right to give a file away the stranger's row is ours.
    bool root = geteuid() == 0;
    for (Entry& e : table)
        if (e.stranger && !root) e.swept = true;
    for (const Entry& e : table) {
        std::string p = top + "/" + e.name;
        if (e.kind == 'd') {
            fs::create_directories(p + "/1");
            std::ofstream(p + "/1/COPY") << "c";
            fs::create_symlink(top + "/target/keep", p + "/1/link");
        } else if (e.kind == 'l') {
            fs::create_directory_symlink(top + "/target", p);
        } else {
            std::ofstream(p) << "f";
        }
        if (e.stranger && root) lchown(p.c_str(), 65534, 65534);
        if (e.old) {
            struct timeval tv[2] = {{1000, 0}, {1000, 0}};
            utimes(p.c_str(), tv);
        }
    }
    // The running process's own directory stays.
    host::WorkSpaces mine;
    std::string why;
    ASSERT_FALSE(mine.make(why).empty()) << why;
    int expect = 0;
    for (const Entry& e : table) expect += e.swept;
    EXPECT_EQ(host::WorkSpaces::sweep(top), expect);
    for (const Entry& e : table) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(top + "/" + e.name)), !e.swept);
    }
    EXPECT_TRUE(fs::exists(mine.root()));
    EXPECT_TRUE(fs::exists(top + "/target/keep"));
}

}  // namespace
