// The real binary's start and end in a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include "../support/pty.h"

using e2e::PtyRun;
using e2e::TempDir;

// An option letter that is none: the usage. (On Linux "/B" names a path,
// one that does not exist: see below.)
TEST(StartupE2E, UsageIsUtf8AndExitsZero) {
    TempDir t;
    PtyRun run({VSK_BIN, "-B"}, t.path);
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_NE(run.raw.find(" VSK version 1.40"), std::string::npos);
    EXPECT_NE(run.raw.find("起動方法：VSK [/option] [drive:[path]]"), std::string::npos);
    EXPECT_NE(run.raw.find("KI IBM系全角罫線を使用する"), std::string::npos);
    EXPECT_EQ(run.stty(), run.settings_before());
}

TEST(StartupE2E, RefusesWhenStandardErrorIsNoTerminal) {
    TempDir t;
    std::string out = e2e::shell("cd " + t.path + " && " VSK_BIN " 2>err.txt; echo \"rc=$?\"; cat err.txt");
    EXPECT_NE(out.find("int 29hという機能を持ってないdosですぅ\r\nですんで,もうしわけないけどだめですぅ。\r\n"),
              std::string::npos);
    EXPECT_NE(out.find("rc=2"), std::string::npos);
    // On standard error, no screen: one line that says why.
    EXPECT_NE(out.find("rc=2\nvsk: the screen is drawn on standard error, which must be a terminal\n"),
              std::string::npos);
}

// --help and -h: the usage on standard output, exit code 0, with a
// terminal or none; nothing on standard error.
TEST(StartupE2E, HelpGoesToStandardOutputWithOrWithoutATerminal) {
    TempDir t;
    for (const char* opt : {"--help", "-h"}) {
        SCOPED_TRACE(opt);
        std::string out = e2e::shell("cd " + t.path + " && " VSK_BIN " " + opt +
                                     " 2>err.txt </dev/null | cat; echo \"rc=$?\"; " VSK_BIN " " + opt +
                                     " >/dev/null 2>>err.txt </dev/null; echo \"rc=$?\"; cat err.txt");
        EXPECT_EQ(out.rfind(" VSK version 1.40\n", 0), 0u) << out;
        EXPECT_NE(out.find("KI IBM系全角罫線を使用する          \nrc=0\nrc=0\n"), std::string::npos) << out;
        EXPECT_EQ(out.substr(out.size() - 5), "rc=0\n") << out;  // err.txt empty
        PtyRun run({VSK_BIN, opt}, t.path);
        EXPECT_EQ(run.wait_exit(), 0);
        EXPECT_NE(run.raw.find(" VSK version 1.40"), std::string::npos);
        EXPECT_EQ(run.stty(), run.settings_before());
    }
}

// A path on the command line that names nothing: one line on standard
// error, nothing on standard output, exit code 1, the terminal as it was.
TEST(StartupE2E, APathThatNamesNothingIsOneLineOnStandardError) {
    TempDir t;
    for (const char* path : {"/nonexistent", "/no/such/dir", "nothere.lzh", "/B"}) {
        SCOPED_TRACE(path);
        PtyRun run({"/bin/sh", "-c", std::string(VSK_BIN " '") + path + "' >out.txt; echo \"rc=$?\""}, t.path);
        EXPECT_EQ(run.wait_exit(), 0);
        EXPECT_NE(run.raw.find(std::string("vsk: no such file or directory: ") + path + "\r\nrc=1"), std::string::npos)
            << run.raw;
        EXPECT_EQ(e2e::slurp(t.path + "/out.txt"), "");
        EXPECT_EQ(run.raw.find("Velsko Ver"), std::string::npos);
        EXPECT_EQ(run.stty(), run.settings_before());
    }
}

TEST(StartupE2E, NormalEndRestoresTheTerminal) {
    TempDir t;
    t.file("A.TXT", "x");
    PtyRun run({VSK_BIN}, t.path);
    ASSERT_TRUE(run.wait_text("A.TXT"));
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    // The cursor is shown again and left on the bottom line.
    EXPECT_NE(run.raw.rfind("\x1b[?25h"), std::string::npos);
    EXPECT_TRUE(run.screen.cursor_visible());
    EXPECT_EQ(run.screen.cur_row(), 24);
    EXPECT_EQ(run.screen.cur_col(), 1);
    EXPECT_EQ(run.stty(), run.settings_before());
}
