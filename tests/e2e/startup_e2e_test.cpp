// The real binary's start and end in a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include "../support/pty.h"

using e2e::PtyRun;
using e2e::TempDir;

TEST(StartupE2E, UsageIsUtf8AndExitsZero) {
    TempDir t;
    PtyRun run({VSK_BIN, "/B"}, t.path);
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
