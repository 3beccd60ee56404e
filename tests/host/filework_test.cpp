// File work on host paths: what a copy keeps (hard links, FIFOs, merged
// directories), what it never replaces, and the trash of a file system
// other than the home trash's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../src/host/filework.h"

namespace {

struct Tree {
    std::string root;
    Tree(const char* base = "/tmp") {
        std::string t = std::string(base) + "/vskfwXXXXXX";
        std::vector<char> b(t.begin(), t.end());
        b.push_back('\0');
        if (!mkdtemp(b.data())) std::abort();
        root = b.data();
    }
    ~Tree() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string file(const std::string& rel, const std::string& bytes) {
        std::string p = root + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Job {
    dos::WorkHooks h;
    dos::WorkCount done;
    std::vector<std::string> asked, failed;
    dos::WorkAnswer answer = dos::WORK_SKIP;
    Job() {
        h.exists = [this](const std::string& t, bool, std::string&) {
            asked.push_back(t);
            return answer;
        };
        h.failed = [this](const std::string& n, const std::string& why) {
            failed.push_back(n + ": " + why);
            return true;
        };
    }
    int copy(const std::string& a, const std::string& b, bool move = false) {
        host::FileWork w(h, done, [](const std::string& p) { return p; });
        return w.copy(a, b, move);
    }
};

}  // namespace

TEST(FileWork, HardLinksFifosAndMergedDirectories) {
    Tree t;
    t.file("src/a", "shared");
    ASSERT_EQ(link((t.root + "/src/a").c_str(), (t.root + "/src/b").c_str()), 0);
    ASSERT_EQ(mkfifo((t.root + "/src/pipe").c_str(), 0640), 0);
    t.file("dst/old.txt", "kept");
    t.file("dst/a", "in the way");
    Job j;
    j.answer = dos::WORK_OVERWRITE;
    // Two directories: the tree goes into the one there, name by name.
    EXPECT_EQ(j.copy(t.root + "/src", t.root + "/dst"), 0) << (j.failed.empty() ? "" : j.failed[0]);
    EXPECT_EQ(j.asked, std::vector<std::string>{t.root + "/dst/a"});
    EXPECT_EQ(slurp(t.root + "/dst/a"), "shared");
    EXPECT_EQ(slurp(t.root + "/dst/old.txt"), "kept");
    struct stat a, b, p;
    ASSERT_EQ(stat((t.root + "/dst/a").c_str(), &a), 0);
    ASSERT_EQ(stat((t.root + "/dst/b").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);  // still one file with two names
    ASSERT_EQ(lstat((t.root + "/dst/pipe").c_str(), &p), 0);
    EXPECT_TRUE(S_ISFIFO(p.st_mode));
    // Nothing but the names themselves in the target: no temporary left.
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(t.root + "/dst")) n += !e.path().empty();
    EXPECT_EQ(n, 4);
}

// A file's and a directory's extended attributes go with them, where the
// file system keeps user attributes.
TEST(FileWork, ExtendedAttributesAreKept) {
    Tree t;
    std::string f = t.file("src/f", "x");
    if (setxattr(f.c_str(), "user.vsk", "one", 3, 0) != 0 ||
        setxattr((t.root + "/src").c_str(), "user.vsk", "dir", 3, 0) != 0)
        GTEST_SKIP() << "no user attributes on " << t.root;
    Job j;
    ASSERT_EQ(j.copy(t.root + "/src", t.root + "/dst"), 0);
    char v[8] = {};
    EXPECT_EQ(getxattr((t.root + "/dst/f").c_str(), "user.vsk", v, sizeof v), 3);
    EXPECT_STREQ(v, "one");
    char d[8] = {};
    EXPECT_EQ(getxattr((t.root + "/dst").c_str(), "user.vsk", d, sizeof d), 3);
    EXPECT_STREQ(d, "dir");
}

TEST(FileWork, AFileAndADirectoryNeverReplaceEachOther) {
    Tree t;
    t.file("f", "file");
    t.file("d/inner", "x");
    t.file("to/f/keep", "k");  // a directory where the file would go
    t.file("to/d", "a file where the directory would go");
    Job j;
    j.answer = dos::WORK_OVERWRITE;
    EXPECT_NE(j.copy(t.root + "/f", t.root + "/to/f"), 0);
    EXPECT_NE(j.copy(t.root + "/d", t.root + "/to/d"), 0);
    ASSERT_EQ(j.failed.size(), 2u);
    EXPECT_EQ(slurp(t.root + "/to/f/keep"), "k");
    EXPECT_EQ(slurp(t.root + "/to/d"), "a file where the directory would go");
    // A move that fails leaves the original.
    EXPECT_NE(j.copy(t.root + "/f", t.root + "/to/f", true), 0);
    EXPECT_EQ(slurp(t.root + "/f"), "file");
}

TEST(FileWork, TrashTextAndTheTrashOfAnotherFileSystem) {
    EXPECT_EQ(host::trash_escape("/home/u/a b%.txt"), "/home/u/a%20b%25.txt");
    EXPECT_EQ(host::trash_escape("日"), "%E6%97%A5");
    struct stat shm, tmp;
    if (stat("/dev/shm", &shm) != 0 || stat("/tmp", &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "/dev/shm is no file system of its own here";
    Tree home;  // the home trash on /tmp's file system
    Tree far("/dev/shm");
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string kept = old ? old : "";
    setenv("XDG_DATA_HOME", home.root.c_str(), 1);
    std::string f = far.file("sub/x y", "bytes");
    std::string why;
    int r = host::trash_path(f, why);
    if (old) setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(r, 0) << why;
    // The file system's own trash, at its top, with the path relative to it.
    std::string trash = "/dev/shm/.Trash-" + std::to_string(getuid());
    std::string rel = f.substr(std::string("/dev/shm/").size());
    EXPECT_EQ(slurp(trash + "/files/x y"), "bytes");
    std::string info = slurp(trash + "/info/x y.trashinfo");
    EXPECT_EQ(info.find("[Trash Info]\nPath=" + host::trash_escape(rel) + "\nDeletionDate="), 0u) << info;
    EXPECT_FALSE(std::filesystem::exists(home.root + "/Trash"));
    std::filesystem::remove(trash + "/files/x y");
    std::filesystem::remove(trash + "/info/x y.trashinfo");
    std::error_code ec;  // the trash itself goes when nothing else is in it
    for (const char* d : {"/files", "/info", ""}) std::filesystem::remove(trash + d, ec);
}
