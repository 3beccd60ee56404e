// Members of real archives in the real binary, in a pseudo-terminal: the
// pager and the editor are small scripts that record what they get, the
// archivers are the project's adapters over the Debian tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/pty.h"
#include "scene.h"

using e2e::PtyRun;
using e2e::Scene;
using e2e::TempDir;
using e2e::adapters;
using e2e::exists;
using e2e::files_under;
using e2e::private_copy;
using e2e::key_until_file;
using e2e::names;
using e2e::slurp;
using e2e::wait_file;

namespace {

TEST(MembersE2E, ViewAnLzhMemberInThePager) {
    NEED_TOOLS();
    Scene s;
    s.file("src/A.TXT", "the member's text\n");
    s.file("src/B.TXT", "other\n");
    s.archive("lzh", "V.LZH", {"A.TXT", "B.TXT"});
    s.file("tmp/A.TXT", "already here");
    PtyRun run({s.app + "/vsk", "V.LZH"}, s.cwd, s.env());
    ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
    run.send("\r");
    ASSERT_TRUE(wait_file(run, s.out + "/pagerbytes")) << run.screen.dump();
    ASSERT_TRUE(run.wait_text("B.TXT"));
    // The copy is in a private directory under TMP, beside nothing of
    // the user's; the file of that name in TMP is not touched.
    std::string arg = slurp(s.out + "/pagerarg");
    EXPECT_TRUE(private_copy(arg, s.tmp, run.pid(), "A.TXT\n")) << arg;
    EXPECT_EQ(slurp(s.out + "/pagerbytes"), "the member's text\n");
    EXPECT_EQ(files_under(s.tmp), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(slurp(s.tmp + "/A.TXT"), "already here");
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(names(s.tmp), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(run.stty(), run.settings_before());
}

TEST(MembersE2E, EditAMemberAndStoreItBackInEveryKind) {
    NEED_TOOLS();
    for (const char* kind : {"lzh", "zip", "arc"}) {
        SCOPED_TRACE(kind);
        Scene s;
        s.file("src/A.TXT", "first\n");
        s.file("src/B.TXT", "second\n");
        s.file("src/C.TXT", std::string(5000, 'c'));
        std::string name = std::string("E.") + (kind == std::string("lzh") ? "LZH" : kind == std::string("zip") ? "ZIP" : "ARC");
        s.archive(kind, name, {"A.TXT", "B.TXT", "C.TXT"});
        PtyRun run({s.app + "/vsk", name}, s.cwd, s.env());
        ASSERT_TRUE(run.wait_text("C.TXT")) << run.screen.dump();
        run.send("t");
        ASSERT_TRUE(wait_file(run, s.out + "/edited")) << run.screen.dump();
        // The list comes back, read again from the archive.
        run.pump(500);
        ASSERT_TRUE(run.wait_text("C.TXT")) << run.screen.dump();
        // Edited again without a change: no member changes.
        run.send("t");
        ASSERT_TRUE(wait_file(run, s.out + "/again")) << run.screen.dump();
        run.pump(500);
        ASSERT_TRUE(run.wait_text("C.TXT")) << run.screen.dump();
        run.send("q");
        EXPECT_EQ(run.wait_exit(), 0);
        EXPECT_EQ(s.extracted(kind, name, "A.TXT"), "first\nedited line\n");
        EXPECT_EQ(s.extracted(kind, name, "B.TXT"), "second\n");
        EXPECT_TRUE(s.extracted(kind, name, "C.TXT") == std::string(5000, 'c'));
        EXPECT_TRUE(names(s.tmp).empty());
    }
}

TEST(MembersE2E, AUserCommandOnAMemberWithShellSyntaxInItsName) {
    NEED_TOOLS();
    Scene s;
    s.file("src/;touch X", "harmless text\n");
    s.archive("zip", "U.ZIP", {";touch X"});
    s.cfg({"VSKUSER1=cat %%F"});
    PtyRun run({s.app + "/vsk", "U.ZIP"}, s.cwd, s.env());
    ASSERT_TRUE(run.wait_text(";touch X")) << run.screen.dump();
    run.send("1");
    // The list is drawn again at once: the command's output is in the stream.
    for (int t = 0; t < 50 && run.raw.find("harmless text") == std::string::npos; ++t) run.pump(100);
    EXPECT_NE(run.raw.find("harmless text"), std::string::npos);
    ASSERT_TRUE(run.wait_text(";touch X"));
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_FALSE(exists(s.cwd + "/X"));
    EXPECT_FALSE(exists(s.tmp + "/X"));
    EXPECT_FALSE(exists(s.app + "/X"));
    EXPECT_TRUE(names(s.tmp).empty());
}

// The user's own configuration ($XDG_CONFIG_HOME/velsko/vsk.cfg) is read
// instead of the one beside the program, and on Linux a user command may
// be longer than the DOS program's 9 characters.
TEST(MembersE2E, TheUsersOwnConfigurationAndALongUserCommand) {
    NEED_TOOLS();
    Scene s;
    s.file("src/A.TXT", "member text\n");
    s.archive("zip", "U.ZIP", {"A.TXT"});
    s.cfg({"VSKUSER1=cat %%F", "MARKCHAR=#"});
    std::string own = s.t.path + "/xdg/velsko";
    std::filesystem::create_directories(own);
    std::string cmd = "cp %%F " + s.out + "/copied-by-a-long-user-command.txt";
    ASSERT_GT(cmd.size(), 40u);
    std::ofstream(own + "/vsk.cfg") << "VSKUSER1=" << cmd << "   # a long one\nMARKCHAR=+\n";
    PtyRun run({s.app + "/vsk", "U.ZIP"}, s.cwd, s.env({"XDG_CONFIG_HOME=" + s.t.path + "/xdg"}));
    ASSERT_TRUE(run.wait_text("A.TXT")) << run.screen.dump();
    run.send(" ");
    ASSERT_TRUE(run.wait_text("+ A.TXT")) << run.screen.dump();
    run.send("1");
    ASSERT_TRUE(wait_file(run, s.out + "/copied-by-a-long-user-command.txt")) << run.screen.dump();
    run.pump(300);
    EXPECT_EQ(slurp(s.out + "/copied-by-a-long-user-command.txt"), "member text\n");
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
}

TEST(MembersE2E, ReturnOnATextFileInTheDirectoryListRunsThePager) {
    Scene s;
    s.file("cwd/-n ;x.txt", "plain file\n");
    PtyRun run({s.app + "/vsk"}, s.cwd, s.env());
    ASSERT_TRUE(run.wait_text("-n ;x.txt")) << run.screen.dump();
    run.send("\r");
    ASSERT_TRUE(wait_file(run, s.out + "/pagerbytes")) << run.screen.dump();
    EXPECT_EQ(slurp(s.out + "/pagerarg"), s.cwd + "/-n ;x.txt\n");
    EXPECT_EQ(slurp(s.out + "/pagerbytes"), "plain file\n");
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
}

TEST(MembersE2E, TheShellAndTheListAfterIt) {
    Scene s;
    s.file("cwd/OLD.TXT", "x");
    s.script("shell", "touch NEWFILE.TXT\n");
    PtyRun run({s.app + "/vsk"}, s.cwd, s.env({"SHELL=" + s.bin + "/shell"}));
    ASSERT_TRUE(run.wait_text("OLD.TXT")) << run.screen.dump();
    run.send("!");
    ASSERT_TRUE(run.wait_text("NEWFILE.TXT")) << run.screen.dump();
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(run.stty(), run.settings_before());
}

TEST(MembersE2E, CtrlCTermOrHangupWhileThePagerRunsLeavesTheFilesAndTheTerminal) {
    NEED_TOOLS();
    // 0: Ctrl-C typed, which ends the pager and not Velsko.
    for (int sig : {0, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        Scene s;
        s.file("src/A.TXT", "member\n");
        s.archive("lzh", "K.LZH", {"A.TXT"});
        s.file("tmp/A.TXT", "mine");
        // A pager that ends when the test says so, or by Ctrl-C.
        s.script("slowpager",
                 "echo \"$1\" > " + s.out + "/started\nwhile [ ! -e " + s.out + "/go ]; do sleep 0.05; done\n");
        PtyRun run({s.app + "/vsk", "K.LZH"}, s.cwd, s.env({}, "slowpager"));
        ASSERT_TRUE(run.wait_text("A.TXT")) << run.screen.dump();
        run.send("\r");
        ASSERT_TRUE(wait_file(run, s.out + "/started")) << run.screen.dump();
        // The user's file stays as it is all the while.
        EXPECT_EQ(slurp(s.tmp + "/A.TXT"), "mine");
        EXPECT_EQ(files_under(s.tmp).size(), 2u);
        if (sig) {
            run.kill(sig);
            run.pump(200);
            std::ofstream(s.out + "/go") << "";
        } else {
            run.send("\x03");
            ASSERT_TRUE(run.wait_for([&](const sim::VScreen&) { return files_under(s.tmp).size() == 1; }));
            ASSERT_TRUE(run.wait_text("K.LZH")) << run.screen.dump();
            run.send("q");
        }
        EXPECT_EQ(run.wait_exit(), sig ? 4 : 0);
        EXPECT_EQ(names(s.tmp), std::vector<std::string>{"A.TXT"});
        EXPECT_EQ(slurp(s.tmp + "/A.TXT"), "mine");
        EXPECT_EQ(run.stty(), run.settings_before());
    }
}

}  // namespace

namespace {

TEST(MembersE2E, AZipMemberWithAUtf8NameIsViewedAndEdited) {
    NEED_TOOLS();
    Scene s;
    s.file("src/日本 語.txt", "nihongo\n");
    s.file("src/B.TXT", "other\n");
    s.archive("zip", "J.ZIP", {"日本 語.txt", "B.TXT"});
    PtyRun run({s.app + "/vsk", "J.ZIP"}, s.cwd, s.env());
    ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
    // The cursor starts on the first member, the Japanese name.
    ASSERT_LT(run.screen.row_text(2).find("日本 語.txt"), run.screen.row_text(2).find("B.TXT"));
    run.send("\r");
    ASSERT_TRUE(wait_file(run, s.out + "/pagerbytes")) << run.screen.dump();
    EXPECT_TRUE(private_copy(slurp(s.out + "/pagerarg"), s.tmp, run.pid(), "日本 語.txt\n"));
    EXPECT_EQ(slurp(s.out + "/pagerbytes"), "nihongo\n");
    ASSERT_TRUE(run.wait_text("B.TXT"));
    ASSERT_TRUE(key_until_file(run, "t", s.out + "/edited")) << run.screen.dump();
    run.pump(500);
    ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(s.extracted("zip", "J.ZIP", "日本 語.txt"), "nihongo\nedited line\n");
    EXPECT_EQ(s.extracted("zip", "J.ZIP", "B.TXT"), "other\n");
    EXPECT_EQ(names(s.t.path + "/x").size(), 2u);  // stored back in place, no second member
    EXPECT_TRUE(names(s.tmp).empty());
}

TEST(MembersE2E, AScriptMemberNamedLikeADosProgramRunsWithItsOptions) {
    NEED_TOOLS();
    // ARC keeps no permissions at all; the ZIP member is stored without
    // the execute bit.
    for (const char* kind : {"arc", "zip"}) {
        SCOPED_TRACE(kind);
        Scene s;
        s.file("src/X.COM", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + s.out + "/ran\n");
        std::string name = std::string("P.") + (kind == std::string("arc") ? "ARC" : "ZIP");
        s.archive(kind, name, {"X.COM"});
        PtyRun run({s.app + "/vsk", name}, s.cwd, s.env());
        ASSERT_TRUE(run.wait_text("X.COM")) << run.screen.dump();
        run.send("\r");
        ASSERT_TRUE(run.wait_text("起動オプション")) << run.screen.dump();
        for (const char* k : {"-", "x", "\r"}) {
            run.send(k);
            run.pump(200);
        }
        run.send("y");
        ASSERT_TRUE(wait_file(run, s.out + "/ran")) << run.screen.dump();
        EXPECT_EQ(slurp(s.out + "/ran"), "-x\n");
        run.pump(300);
        ASSERT_TRUE(run.wait_text("X.COM")) << run.screen.dump();
        run.send("q");
        EXPECT_EQ(run.wait_exit(), 0);
        EXPECT_TRUE(names(s.tmp).empty());
    }
}

// With TMP unset the copies go to a private directory under TMPDIR,
// never into the start directory: a member named like its archive is
// edited there, and the archive's directory holds the archive alone.
TEST(MembersE2E, AMemberNamedLikeItsArchiveIsEditedAwayFromIt) {
    NEED_TOOLS();
    Scene s;
    s.file("src/SELF.ZIP", "inner\n");
    s.file("src/B.TXT", "other\n");
    s.archive("zip", "SELF.ZIP", {"SELF.ZIP", "B.TXT"});
    std::vector<std::string> env = s.env({"TMPDIR=" + s.tmp});
    env[0] = "TMP=";
    PtyRun run({s.app + "/vsk", "SELF.ZIP"}, s.cwd, env);
    ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
    run.send("t");
    ASSERT_TRUE(wait_file(run, s.out + "/edited")) << run.screen.dump();
    run.pump(500);
    ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
    EXPECT_EQ(names(s.cwd), std::vector<std::string>{"SELF.ZIP"});
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(names(s.cwd), std::vector<std::string>{"SELF.ZIP"});
    EXPECT_EQ(s.extracted("zip", "SELF.ZIP", "SELF.ZIP"), "inner\nedited line\n");
    EXPECT_EQ(s.extracted("zip", "SELF.ZIP", "B.TXT"), "other\n");
    EXPECT_TRUE(names(s.tmp).empty());
}

}  // namespace

namespace {

// An archiver word that waits, before it does its work, until the test
// lets it go: `cmd` is the command word it waits on ("" for any).
void slowtool(Scene& s, const std::string& word, const std::string& cmd) {
    std::string test = cmd.empty() ? "true" : "[ \"$1\" = " + cmd + " ]";
    s.script(word, "if " + test + "; then touch " + s.out + "/running\n"
                   "  while [ ! -e " + s.out + "/go ]; do sleep 0.05; done\nfi\nexec " + adapters() + "/" + word +
                       " \"$@\"\n");
}

std::vector<std::string> slowpath(Scene& s) {
    return s.env({"PATH=" + s.bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")});
}

// The terminal closed (SIGHUP to the whole group), or a SIGTERM to Velsko
// alone, while T stores the edit back: the archiver is ended, the archive
// stays as it was, the user's own file gets its name back and the edit is
// kept under a VSK name.
TEST(MembersE2E, HangupOrTermDuringAStoreBackPutsTheUsersFileBackAndKeepsTheEdit) {
    NEED_TOOLS();
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig);
        Scene s;
        s.file("src/A.TXT", "first\n");
        s.file("src/B.TXT", "second\n");
        s.archive("lzh", "E.LZH", {"A.TXT", "B.TXT"});
        std::string before = slurp(s.cwd + "/E.LZH");
        s.file("tmp/A.TXT", "mine");
        slowtool(s, "LHA", "m");
        PtyRun run({s.app + "/vsk", "E.LZH"}, s.cwd, slowpath(s));
        ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
        run.send("t");
        ASSERT_TRUE(wait_file(run, s.out + "/running")) << run.screen.dump();
        if (sig == SIGHUP) ::kill(-run.pid(), SIGHUP);
        else run.kill(SIGTERM);
        run.pump(300);
        std::ofstream(s.out + "/go") << "";
        EXPECT_EQ(run.wait_exit(10000), 4);
        std::vector<std::string> left = names(s.tmp);
        EXPECT_EQ(slurp(s.tmp + "/A.TXT"), "mine");
        EXPECT_EQ(slurp(s.cwd + "/E.LZH"), before);
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[1].substr(0, 3), "VSK");
        EXPECT_EQ(slurp(s.tmp + "/" + left[1]), "first\nedited line\n");
        EXPECT_EQ(run.stty(), run.settings_before());
    }
}

// SIGHUP or SIGTERM while E extracts: the response file goes with the
// program, and nothing is started after the signal.
TEST(MembersE2E, HangupOrTermDuringAnExtractionLeavesNoResponseFile) {
    NEED_TOOLS();
    for (bool group : {true, false}) {
        for (int sig : {SIGHUP, SIGTERM}) {
            SCOPED_TRACE(std::to_string(sig) + (group ? " to the group" : " to Velsko"));
            Scene s;
            s.file("src/A.TXT", "first\n");
            s.file("src/B.TXT", "second\n");
            s.archive("zip", "E.ZIP", {"A.TXT", "B.TXT"});
            slowtool(s, "PKUNZIP", "");
            PtyRun run({s.app + "/vsk", "E.ZIP"}, s.cwd, slowpath(s));
            ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
            run.send("e");
            run.pump(300);
            run.send(s.out + "/x\r");
            ASSERT_TRUE(wait_file(run, s.out + "/running")) << run.screen.dump();
            EXPECT_EQ(names(s.tmp), std::vector<std::string>{"Velsko.0"});
            if (group) ::kill(-run.pid(), sig);
            else run.kill(sig);
            run.pump(300);
            std::ofstream(s.out + "/go") << "";
            EXPECT_EQ(run.wait_exit(10000), 4);
            EXPECT_TRUE(names(s.tmp).empty());
            EXPECT_EQ(run.stty(), run.settings_before());
        }
    }
}

}  // namespace

namespace {

// Killed outright (SIGKILL) while a member is viewed, edited or browsed as
// an archive inside the archive, with TMP unset and the user's own file of
// the member's name in the start directory: that file is never touched,
// the kill leaves only the private directory (0700, under TMPDIR), and the
// next start removes it.
TEST(MembersE2E, AKillDuringAViewEditOrNestedVisitLeavesOnlyThePrivateDirectoryForTheNextStart) {
    NEED_TOOLS();
    struct Case {
        const char* what;
        const char* key;
        const char* member;  // the user's file of that name sits in the start directory
    };
    for (const Case& c : {Case{"view", "\r", "NOTE.TXT"}, Case{"edit", "t", "NOTE.TXT"},
                          Case{"nested", "\r", "IN.ZIP"}}) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.file("src/NOTE.TXT", "member note\n");
        s.file("src/IN.TXT", "inner text\n");
        e2e::shell("cd " + s.src + " && zip -q IN.ZIP IN.TXT && rm IN.TXT");
        s.archive("zip", "V.ZIP", {c.member});
        s.file(std::string("cwd/") + c.member, "the user's own");
        // A pager and an editor that say what they got and wait.
        s.script("slow", "echo \"$1\" > " + s.out + "/started\nwhile [ ! -e " + s.out + "/go ]; do sleep 0.05; done\n");
        std::vector<std::string> env = s.env({"TMPDIR=" + s.tmp, "EDITOR=" + s.bin + "/slow"}, "slow");
        env[0] = "TMP=";
        {
            PtyRun run({s.app + "/vsk", "V.ZIP"}, s.cwd, env);
            ASSERT_TRUE(run.wait_text(c.member)) << run.screen.dump();
            run.send(c.key);
            if (c.what == std::string("nested")) {
                ASSERT_TRUE(run.wait_text("V.ZIP\\IN.ZIP")) << run.screen.dump();
                ASSERT_TRUE(run.wait_text("IN.TXT")) << run.screen.dump();
            } else {
                ASSERT_TRUE(wait_file(run, s.out + "/started")) << run.screen.dump();
                EXPECT_TRUE(private_copy(slurp(s.out + "/started"), s.tmp, run.pid(), std::string(c.member) + "\n"));
            }
            run.kill(SIGKILL);
            EXPECT_EQ(run.wait_exit(), 128 + SIGKILL);
            std::ofstream(s.out + "/go") << "";
            std::vector<std::string> left = names(s.tmp);
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left[0], "vsk-" + std::to_string(run.pid()) + left[0].substr(left[0].size() - 7));
            struct stat st;
            ASSERT_EQ(lstat((s.tmp + "/" + left[0]).c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            std::vector<std::string> copies = files_under(s.tmp + "/" + left[0]);
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(copies[0].substr(copies[0].find('/') + 1), c.member);
        }
        EXPECT_EQ(names(s.cwd), (std::vector<std::string>{c.member, "V.ZIP"}));
        EXPECT_EQ(slurp(s.cwd + "/" + c.member), "the user's own");
        // The next start sweeps it.
        PtyRun again({s.app + "/vsk", "V.ZIP"}, s.cwd, env);
        ASSERT_TRUE(again.wait_text(c.member)) << again.screen.dump();
        EXPECT_TRUE(names(s.tmp).empty());
        again.send("q");
        EXPECT_EQ(again.wait_exit(), 0);
        EXPECT_EQ(slurp(s.cwd + "/" + c.member), "the user's own");
    }
}

// LHA's question before it overwrites a file takes one key, as it is
// typed: no RET, and the key is shown once. An arrow key's sequence
// answers nothing.
TEST(MembersE2E, TheOverwriteQuestionTakesOneKey) {
    NEED_TOOLS();
    struct Case {
        std::string keys;
        std::string x, y;  // what the two files hold afterwards
        std::string shown;
    } cases[] = {
        {"y", "new x\n", "old\n", "[a]ll: y\r\n"},
        {"\x1b[An", "old\n", "old\n", "[a]ll: n\r\n"},
        {"a", "new x\n", "new y\n", "[a]ll: a\r\n"},
        {"\r", "old\n", "old\n", "[a]ll: n\r\n"},  // RET: no
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        Scene s;
        s.file("src/X.TXT", "new x\n");
        s.file("src/Y.TXT", "new y\n");
        s.archive("lzh", "A.LZH", {"X.TXT", "Y.TXT"});
        s.file("out/X.TXT", "old\n");
        s.file("out/Y.TXT", "old\n");
        PtyRun run({adapters() + "/LHA", "e", "A.LZH", s.out + "/"}, s.cwd);
        ASSERT_TRUE(run.wait_text("Overwrite it?")) << run.screen.dump();
        run.send(c.keys);
        if (c.keys != "a") {
            // The second file asks too; this time "n".
            ASSERT_TRUE(run.wait_for([&](const sim::VScreen&) {
                return run.raw.find("Overwrite it?") != run.raw.rfind("Overwrite it?");
            })) << run.screen.dump();
            run.send("n");
        }
        run.wait_exit(10000);
        EXPECT_EQ(slurp(s.out + "/X.TXT"), c.x);
        EXPECT_EQ(slurp(s.out + "/Y.TXT"), c.y);
        EXPECT_NE(run.raw.find(c.shown), std::string::npos) << run.raw;
        EXPECT_EQ(run.stty(), run.settings_before());
    }
}

}  // namespace

namespace {

// The archiver follows the name: A into x.zip with LHA chosen asks, and a
// no packs nothing; a yes makes a ZIP archive with PKZIP. With PKZIP
// chosen (by @, or by VSKARCHIVER in vsk.cfg) a .zip name needs no
// question.
TEST(MembersE2E, TheArchiverFollowsTheArchiveName) {
    NEED_TOOLS();
    Scene s;
    s.file("cwd/A.TXT", "a text\n");
    s.cfg({"VSKARCHIVER=LHA"});
    PtyRun run({s.app + "/vsk"}, s.cwd, s.env());
    ASSERT_TRUE(run.wait_text("A.TXT")) << run.screen.dump();
    auto pack = [&](const std::string& name) {
        run.send(" ");
        ASSERT_TRUE(run.wait_text("(1)")) << run.screen.dump();
        run.send("a");
        ASSERT_TRUE(run.wait_text(u8"冷凍アーカイブ名 :")) << run.screen.dump();
        run.send(name + "\r");
    };
    pack("x.zip");
    ASSERT_TRUE(run.wait_text("x.zip is named for PKZIP: pack it with PKZIP, not LHA? [y/n]")) << run.screen.dump();
    run.send("n");
    ASSERT_TRUE(run.wait_for([](const sim::VScreen& v) { return v.row_text(24).find(u8"AU圧縮") == 0; }))
        << run.screen.dump();
    EXPECT_FALSE(exists(s.cwd + "/x.zip"));
    pack("x.zip");
    ASSERT_TRUE(run.wait_text("[y/n]")) << run.screen.dump();
    run.send("y");
    ASSERT_TRUE(run.wait_text("please hit any key", 10000)) << run.screen.dump();
    run.send("k");
    EXPECT_EQ(slurp(s.cwd + "/x.zip").substr(0, 4), "PK\x03\x04");
    // @ three times: LHarc, PKPAK, PKZIP, each said on the bottom line.
    ASSERT_TRUE(run.wait_text("x.zip")) << run.screen.dump();
    run.send("@@@");
    ASSERT_TRUE(run.wait_text("packing with PKZIP now: @ chooses the next archiver")) << run.screen.dump();
    EXPECT_EQ(run.screen.text(24, 74, 5), "PKZIP");
    pack("y.zip");
    ASSERT_TRUE(run.wait_text("please hit any key", 10000)) << run.screen.dump();
    EXPECT_EQ(run.raw.find("y.zip is named for"), std::string::npos);
    run.send("k");
    EXPECT_EQ(slurp(s.cwd + "/y.zip").substr(0, 4), "PK\x03\x04");
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);

    // Chosen in vsk.cfg: PKZIP from the start.
    s.cfg({"VSKARCHIVER=PKZIP"});
    PtyRun again({s.app + "/vsk"}, s.cwd, s.env());
    ASSERT_TRUE(again.wait_text("A.TXT")) << again.screen.dump();
    EXPECT_TRUE(again.wait_for([](const sim::VScreen& v) { return v.text(24, 74, 5) == "PKZIP"; }))
        << again.screen.dump();
    again.send("q");
    EXPECT_EQ(again.wait_exit(), 0);
}

}  // namespace
