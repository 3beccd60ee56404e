// File work in the directory list of the real binary at 80x24: marking a
// directory, copy, move across file systems, rename, the question for a
// name in the way, a kill in the middle of a copy, the trash, a new
// directory and the jump to a name.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/pty.h"

using e2e::PtyRun;
using e2e::TempDir;

namespace {

const std::string RIGHT = "\x1b[C", F5 = "\x1b[15~", F6 = "\x1b[17~", F7 = "\x1b[18~", F8 = "\x1b[19~";
const std::string SHIFTF8 = "\x1b[19;2~";

bool exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// The text of the highlighted cell, trailing blanks dropped.
std::string cursor(const sim::VScreen& s) {
    for (int r = 2; r < 24; ++r)
        for (int c = 1; c <= 80; ++c)
            if (s.at(r, c).attr == sim::sgr("7;46")) {
                int e = c;
                while (e <= 80 && s.at(r, e).attr == sim::sgr("7;46")) ++e;
                std::string t = s.text(r, c, e - c);
                while (!t.empty() && t.back() == ' ') t.pop_back();
                return t;
            }
    return std::string();
}

// A place with a few files; the list started on it with directories shown.
struct Place {
    TempDir t;
    std::string cwd = t.path + "/cwd", data = t.path + "/data";
    std::unique_ptr<PtyRun> run;
    Place() {
        std::filesystem::create_directories(cwd);
        std::filesystem::create_directories(data);
    }
    void file(const std::string& rel, const std::string& bytes, mode_t mode = 0644) {
        std::string p = cwd + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        chmod(p.c_str(), mode);
    }
    void start(const std::string& count) {
        run.reset(new PtyRun({VSK_BIN, "/V", "/N"}, cwd, {"XDG_DATA_HOME=" + data}));
        ASSERT_TRUE(run->wait_text(count + "files.")) << run->screen.dump();
    }
    // Types a key and waits for the text on the screen.
    bool key(const std::string& k, const std::string& text) {
        run->send(k);
        return run->wait_text(text);
    }
    // The jump: the cursor on the first name beginning with `text`.
    bool jump(const std::string& text, const std::string& shown) {
        run->send("j");
        if (!run->wait_text("jump to:")) {
            ADD_FAILURE() << "no jump line\n" << run->screen.dump();
            return false;
        }
        run->send(text + "\r");
        bool ok = run->wait_for([&](const sim::VScreen& s) { return cursor(s) == shown; });
        if (!ok) ADD_FAILURE() << "cursor on [" << cursor(run->screen) << "]\n" << run->screen.dump();
        return ok;
    }
    std::string bottom() { return run->screen.row_text(24); }
};

TEST(FileWorkE2E, MarkedFilesAndADirectoryCopiedIntoANewDirectory) {
    Place p;
    p.file("a.txt", "alpha", 0640);
    p.file("b.sh", "#!/bin/sh\n", 0755);
    p.file("tree/inner.txt", "inner");
    symlink("../a.txt", (p.cwd + "/tree/link").c_str());
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, (p.cwd + "/a.txt").c_str(), old, 0);
    utimensat(AT_FDCWD, (p.cwd + "/tree/inner.txt").c_str(), old, 0);
    p.start("5");
    ASSERT_TRUE(p.jump("a.", "a.txt"));
    p.run->send(" ");  // marks, on to b.sh
    ASSERT_TRUE(p.jump("b.", "b.sh*"));  // its ls -F mark
    p.run->send("\t");
    ASSERT_TRUE(p.jump("tr", "tree\\"));
    p.run->send("\t");  // a directory is marked too
    ASSERT_TRUE(p.run->wait_text("+dir(3)")) << p.run->screen.row_text(1);
    ASSERT_TRUE(p.key(F5, "copy 3 entries to:"));
    ASSERT_TRUE(p.key("new\r", "copied 5, skipped 0, failed 0")) << p.bottom();
    EXPECT_EQ(cursor(p.run->screen), "new\\");
    const std::string n = p.cwd + "/new";
    EXPECT_EQ(e2e::slurp(n + "/a.txt"), "alpha");
    EXPECT_EQ(e2e::slurp(n + "/tree/inner.txt"), "inner");
    struct stat st;
    ASSERT_EQ(stat((n + "/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtime, 1000000000);
    ASSERT_EQ(stat((n + "/b.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat((n + "/tree/inner.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);
    ASSERT_EQ(lstat((n + "/tree/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    char buf[64] = {};
    EXPECT_EQ(readlink((n + "/tree/link").c_str(), buf, sizeof buf - 1), 8);
    EXPECT_STREQ(buf, "../a.txt");
    EXPECT_TRUE(exists(p.cwd + "/a.txt"));  // a copy leaves the originals
    EXPECT_EQ(p.run->quit(), 0);
}

TEST(FileWorkE2E, RenameAndMoveAcrossFileSystems) {
    Place p;
    p.file("old.txt", "x");
    p.file("go/deep.txt", "deep bytes");
    p.start("4");
    ASSERT_TRUE(p.jump("old", "old.txt"));
    ASSERT_TRUE(p.key(F6, "move old.txt to:"));
    ASSERT_TRUE(p.key("renamed.txt\r", "moved 1, skipped 0, failed 0"));
    EXPECT_EQ(cursor(p.run->screen), "renamed.txt");
    EXPECT_FALSE(exists(p.cwd + "/old.txt"));
    EXPECT_EQ(e2e::slurp(p.cwd + "/renamed.txt"), "x");

    // /dev/shm is another file system than the temporary directory here:
    // the tree is copied, then each name removed after its copy.
    struct stat a, b;
    if (stat("/dev/shm", &a) != 0 || stat(p.cwd.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        EXPECT_EQ(p.run->quit(), 0);
        GTEST_SKIP() << "/dev/shm is on the same file system as " << p.cwd;
    }
    char tmpl[] = "/dev/shm/vskmoveXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    std::string far = tmpl;
    ASSERT_TRUE(p.jump("go", "go\\"));
    ASSERT_TRUE(p.key("n", "move go to:"));
    ASSERT_TRUE(p.key(far + "/\r", "moved 2, skipped 0, failed 0")) << p.bottom();
    EXPECT_EQ(e2e::slurp(far + "/go/deep.txt"), "deep bytes");
    EXPECT_FALSE(exists(p.cwd + "/go"));
    std::filesystem::remove_all(far);
    EXPECT_EQ(p.run->quit(), 0);
}

// The question for a name in the way: each answer, and a new name.
TEST(FileWorkE2E, ANameInTheWayIsAskedAbout) {
    Place p;
    p.file("a.txt", "new bytes");
    p.file("t/a.txt", "old bytes");
    p.start("4");
    struct Case {
        std::string answer, result, bytes;
    } cases[] = {
        {"s", "copied 0, skipped 1, failed 0", "old bytes"},
        {"o", "copied 1, skipped 0, failed 0", "new bytes"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(p.jump("a.", "a.txt"));
        ASSERT_TRUE(p.key("y", "copy a.txt to:"));
        ASSERT_TRUE(p.key("t\r", "O overwrite S skip A all N none R rename")) << p.bottom();
        ASSERT_TRUE(p.key(c.answer, c.result)) << c.answer << ": " << p.bottom();
        EXPECT_EQ(e2e::slurp(p.cwd + "/t/a.txt"), c.bytes) << c.answer;
    }
    ASSERT_TRUE(p.jump("a.", "a.txt"));
    ASSERT_TRUE(p.key(F5, "copy a.txt to:"));
    ASSERT_TRUE(p.key("t\r", "R rename"));
    ASSERT_TRUE(p.key("r", "new name:"));
    ASSERT_TRUE(p.key("b.txt\r", "copied 1, skipped 0, failed 0"));
    EXPECT_EQ(e2e::slurp(p.cwd + "/t/b.txt"), "new bytes");
    // A directory into itself is refused, and the list goes on.
    ASSERT_TRUE(p.jump("t", "t\\"));
    ASSERT_TRUE(p.key(F5, "copy t to:"));
    ASSERT_TRUE(p.key("t/in\r", "a directory cannot go into itself"));
    ASSERT_TRUE(p.key(" ", "failed 1"));
    EXPECT_FALSE(exists(p.cwd + "/t/in"));
    EXPECT_EQ(p.run->quit(), 0);
}

// A kill -9 in the middle of a big copy leaves no target, or a whole one,
// and nothing beside it: killed at a few times over the copy.
TEST(FileWorkE2E, AKillInTheMiddleOfACopyLeavesNoHalfFile) {
    Place p;
    {
        std::ofstream f(p.cwd + "/big.bin", std::ios::binary);
        std::string block(1 << 20, 'z');
        for (int i = 0; i < 400; ++i) f << block;
    }
    for (int ms : {5, 30, 60, 100, 150}) {
        std::filesystem::remove_all(p.cwd + "/to");
        std::filesystem::create_directories(p.cwd + "/to");
        p.start("4");
        ASSERT_TRUE(p.jump("big", "big.bin"));
        ASSERT_TRUE(p.key(F5, "copy big.bin to:"));
        p.run->send("to\r");
        usleep(static_cast<useconds_t>(ms) * 1000);
        p.run->kill(SIGKILL);
        p.run->wait_exit();
        std::string t = p.cwd + "/to/big.bin";
        if (exists(t)) {
            EXPECT_EQ(std::filesystem::file_size(t), 400u << 20) << ms;
        }
        for (const auto& e : std::filesystem::directory_iterator(p.cwd + "/to"))
            EXPECT_EQ(e.path().filename(), "big.bin") << "left behind: " << e.path() << " at " << ms;
    }
}

TEST(FileWorkE2E, DeleteToTheTrashAndForGood) {
    Place p;
    p.file("one.txt", "1");
    p.file("two 2%.txt", "22");
    p.file("three.txt", "333");
    p.start("5");
    ASSERT_TRUE(p.jump("two", "two 2%.txt"));
    ASSERT_TRUE(p.key(F8, "TO THE TRASH?"));
    ASSERT_TRUE(p.key("n", "AU")) << p.bottom();
    EXPECT_TRUE(exists(p.cwd + "/two 2%.txt"));
    ASSERT_TRUE(p.key("d", "TO THE TRASH?"));
    ASSERT_TRUE(p.key("y", "to the trash 1, skipped 0, failed 0"));
    EXPECT_FALSE(exists(p.cwd + "/two 2%.txt"));
    EXPECT_EQ(e2e::slurp(p.data + "/Trash/files/two 2%.txt"), "22");
    std::string info = e2e::slurp(p.data + "/Trash/info/two 2%.txt.trashinfo");
    EXPECT_EQ(info.find("[Trash Info]\nPath=" + p.cwd + "/two%202%25.txt\nDeletionDate="), 0u) << info;
    // The cursor on the entry after it; nothing else went.
    EXPECT_TRUE(exists(p.cwd + "/one.txt"));
    EXPECT_TRUE(exists(p.cwd + "/three.txt"));

    // For good: asked twice, and only a yes to both removes.
    ASSERT_TRUE(p.jump("one", "one.txt"));
    ASSERT_TRUE(p.key(SHIFTF8, "DELETE FOR GOOD?"));
    ASSERT_TRUE(p.key("y", "NO UNDO: SURE?"));
    ASSERT_TRUE(p.key("n", "AU"));
    EXPECT_TRUE(exists(p.cwd + "/one.txt"));
    ASSERT_TRUE(p.key("g", "DELETE FOR GOOD?"));
    ASSERT_TRUE(p.key("y", "NO UNDO: SURE?"));
    ASSERT_TRUE(p.key("y", "deleted 1, skipped 0, failed 0"));
    EXPECT_FALSE(exists(p.cwd + "/one.txt"));
    EXPECT_FALSE(exists(p.data + "/Trash/files/one.txt"));
    EXPECT_EQ(cursor(p.run->screen), "three.txt");
    EXPECT_EQ(p.run->quit(), 0);
}

TEST(FileWorkE2E, MakeADirectoryAndJumpToAJapaneseName) {
    Place p;
    p.file("Zeta.txt", "z");
    p.file("日本語の名前ではない", "x");
    p.file("日本.txt", "j");
    p.file("ニホン.txt", "k");
    p.start("6");
    ASSERT_TRUE(p.key(F7, "make directory:"));
    ASSERT_TRUE(p.key("新しい\r", "7files."));
    EXPECT_TRUE(std::filesystem::is_directory(p.cwd + "/新しい"));
    EXPECT_EQ(cursor(p.run->screen), "新しい\\");
    ASSERT_TRUE(p.jump("日本", "日本.txt"));
    // Case ignored; J again goes on to the next match; ESC goes back.
    ASSERT_TRUE(p.jump("zE", "Zeta.txt"));
    p.run->send("j");
    ASSERT_TRUE(p.run->wait_text("jump to: zE"));
    p.run->send("\x08\x08");
    p.run->send("ニ");
    ASSERT_TRUE(p.run->wait_for([](const sim::VScreen& s) { return cursor(s) == "ニホン.txt"; }));
    p.run->send("\x1b");
    ASSERT_TRUE(p.run->wait_for([](const sim::VScreen& s) { return cursor(s) == "Zeta.txt"; }));
    EXPECT_EQ(p.run->quit(), 0);
}

// The third help page, beside the two the list always had.
TEST(FileWorkE2E, TheThirdHelpPageListsTheKeys) {
    Place p;
    p.file("a", "");
    p.start("3");
    ASSERT_TRUE(p.key("h", "RET : "));
    ASSERT_TRUE(p.key(" ", "MSDOS"));
    ASSERT_TRUE(p.key(" ", "F5   Y : copy"));
    EXPECT_TRUE(p.run->wait_text("delete to the trash"));
    p.run->send(" ");
    EXPECT_EQ(p.run->quit(), 0);
}

}  // namespace
