// The pop-up panels of the directory list in a real terminal: the help
// pages framed in each line set, the quit question and the sort panel.
#include <gtest/gtest.h>

#include "../support/pty.h"
#include "frames.h"

using e2e::PtyRun;
using e2e::TempDir;

namespace {

void threefiles(TempDir& t) {
    t.file("B.TXT", std::string(300, 'b'));
    t.file("A.TXT", std::string(200, 'a'));
    t.file("C.TXT", std::string(100, 'c'));
}

}  // namespace

TEST(PanelsE2E, HelpPagesAreWholeFramesInEveryLineSet) {
    for (const char* opt : {"/KJ", "/K9", "/KD", "/KV", "/KA", "/KI"}) {
        SCOPED_TRACE(opt);
        TempDir t;
        threefiles(t);
        PtyRun run({VSK_BIN, opt}, t.path);
        ASSERT_TRUE(run.wait_text("A.TXT"));

        run.send("H");
        ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.text(3, 30, 8) == "機能一覧"; }))
            << run.screen.dump();
        // Page 1: rows 3 to 21 from column 20, the contents from column 22.
        EXPECT_TRUE(framed(run.screen, 3, 21, 20, 6)) << run.screen.dump();
        EXPECT_EQ(run.screen.text(4, 22, 35), "SPACE TAB: ファイルにマークをします");
        EXPECT_EQ(run.screen.text(20, 22, 33), " RET : 書庫の中を表示.  pager起動");

        run.send("x");
        ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.text(4, 32, 8) == "機能一覧"; }))
            << run.screen.dump();
        // Page 2: one row down and two columns right.
        EXPECT_TRUE(framed(run.screen, 4, 22, 22, 6)) << run.screen.dump();
        EXPECT_EQ(run.screen.text(5, 24, 24), "  !  : MSDOSを起動します");
        EXPECT_EQ(run.screen.text(6, 24, 17), "Q ESC: 終了します");

        // Page 3, the file-work keys: again one row down and two columns right.
        run.send("x");
        ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.text(5, 34, 8) == "機能一覧"; }))
            << run.screen.dump();
        EXPECT_TRUE(framed(run.screen, 5, 23, 24, 6)) << run.screen.dump();
        EXPECT_EQ(run.screen.text(6, 26, 32), "SPACE TAB: marks a directory too");

        // Any key closes it and the list is drawn again without it.
        run.send("x");
        ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.dump().find("機能一覧") == std::string::npos; }))
            << run.screen.dump();
        EXPECT_NE(run.screen.row_text(2).find("A.TXT"), std::string::npos);
        for (int r = 3; r <= 23; ++r) EXPECT_EQ(lastcol(run.screen, r, 1), 0) << "row " << r;
        run.send("Q");
        EXPECT_EQ(run.wait_exit(), 0);
        EXPECT_EQ(run.stty(), run.settings_before());
    }
}

TEST(PanelsE2E, EscapeAsksNoGoesBackYesEnds) {
    TempDir t;
    threefiles(t);
    PtyRun run({VSK_BIN}, t.path);
    ASSERT_TRUE(run.wait_text("A.TXT"));

    run.send("\x1b");
    ASSERT_TRUE(run.wait_text("ＱＵＩＴ？？")) << run.screen.dump();
    EXPECT_TRUE(framed(run.screen, 9, 12, 20, 12)) << run.screen.dump();
    EXPECT_EQ(run.screen.text(10, 23, 34), "<yes     'Y' , CR , ' 'のどれかを>");
    run.send("n");
    ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.dump().find("ＱＵＩＴ") == std::string::npos; }));
    EXPECT_NE(run.screen.row_text(2).find("A.TXT"), std::string::npos);

    run.send("\x1b");
    ASSERT_TRUE(run.wait_text("ＱＵＩＴ？？"));
    run.send("y");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(run.stty(), run.settings_before());
}

TEST(PanelsE2E, SortPanelResortsTheList) {
    TempDir t;
    threefiles(t);
    PtyRun run({VSK_BIN, "/N"}, t.path);
    ASSERT_TRUE(run.wait_text("C.TXT"));
    std::string row = run.screen.row_text(2);
    EXPECT_LT(row.find("A.TXT"), row.find("B.TXT"));
    EXPECT_LT(row.find("B.TXT"), row.find("C.TXT"));

    run.send("s");
    ASSERT_TRUE(run.wait_text("SORTtype select")) << run.screen.dump();
    EXPECT_TRUE(framed(run.screen, 5, 20, 20, 10)) << run.screen.dump();
    // The cursor goes down to "by size", one key at a time.
    for (int item = 1; item <= 3; ++item) {
        run.send("x");
        ASSERT_TRUE(run.wait_for([item](const sim::VScreen& s) { return s.at(11 + item, 25).attr.reverse; }))
            << run.screen.dump();
    }
    EXPECT_EQ(run.screen.text(14, 25, 14), "サイズでソート");
    run.send("\r");
    ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.dump().find("SORTtype") == std::string::npos; }));
    row = run.screen.row_text(2);
    EXPECT_LT(row.find("C.TXT"), row.find("A.TXT"));  // 100, 200 and 300 bytes
    EXPECT_LT(row.find("A.TXT"), row.find("B.TXT"));
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
}
