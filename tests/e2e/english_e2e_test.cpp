// The program in English: under an English locale every screen keeps the
// frames and the lines of the Japanese one, and shows no Japanese word.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/pty.h"
#include "frames.h"

using e2e::PtyRun;
using e2e::TempDir;

namespace {

// Runs the real binary on a pseudo-terminal under an English locale and checks what its screen
// shows. The first two tests repeat one session for each pairing of a terminal size with a line
// set: a key is sent, a text that belongs to the next screen is awaited, and only then are the
// frame, the bottom line and the absence of Japanese checked. The last test turns to how the
// language is picked, and looks for a single text in one language or the other. Each run has its
// own temporary directory, so no state passes between runs.
const std::string ENGLISH = "LANG=en_US.UTF-8";

// The first kana, kanji, full-width letter or Japanese stop on the screen
// (the line sets' full-width bars are no words), as its row's
// text; empty when there is none.
std::string japanese(const sim::VScreen& s) {
    for (int r = 1; r <= s.rows(); ++r)
        for (int c = 1; c <= s.cols(); ++c) {
            uint32_t ch = s.at(r, c).ch;
            // The ranges step around what a frame or blank area may hold: the ideographic space
            // 0x3000 lies just before the first range, and the full-width bar 0xFF5C just after
            // the lower-case letters, which end at 0xFF5A. Full-width digits, both letter cases,
            // half-width kana and the full-width question mark count as words.
            bool word = (ch >= 0x3001 && ch <= 0x3002) || (ch >= 0x3040 && ch <= 0x30FF) || (ch >= 0x4E00 && ch <= 0x9FFF) ||
                        (ch >= 0xFF10 && ch <= 0xFF19) || (ch >= 0xFF21 && ch <= 0xFF3A) || (ch >= 0xFF41 && ch <= 0xFF5A) ||
                        (ch >= 0xFF66 && ch <= 0xFF9F) || ch == 0xFF1F;
            // Returning the whole row rather than a flag lets EXPECT_EQ against "" print the
            // offending text.
            if (word)
                return "row " + std::to_string(r) + ": " + s.row_text(r);
        }
    return "";
}

// The panels' places on a terminal of `rows` by `cols`: moved to its middle.
struct Place {
    int rows, cols;
    // Rows shift only when the terminal is also wider than 80 columns. At 50 by 200 the shift is
    // (50 - 24) / 2 = 13 rows and (200 - 80) / 2 = 60 columns, so row 3, column 20 becomes row 16,
    // column 80; at 24 by 80 both shifts are 0.
    int r(int row) const { return row + (cols > 80 && rows > 24 ? (rows - 24) / 2 : 0); }
    int c(int col) const { return col + (cols > 80 ? (cols - 80) / 2 : 0); }
};
const Place PLACES[] = {{24, 80}, {50, 200}};
const char* const LINESETS[] = {"/KJ", "/K9", "/KD", "/KV", "/KA", "/KI"};

// The order by name (A, B, C), by size (C, A, B) and of creation (B, A, C) all differ.
void files(TempDir& t) {
    t.file("B.TXT", std::string(300, 'b'));
    t.file("A.TXT", std::string(200, 'a'));
    t.file("C.TXT", std::string(100, 'c'));
}

// The bottom line leaves a blank before the archiver's name (column 74 of
// 80), on one row: the key line and every prompt fit.
::testing::AssertionResult bottomfits(const sim::VScreen& s, const std::string& starts) {
    std::string line = s.row_text(s.rows());
    // With a start position of 0, rfind matches only at the very beginning, so a text further
    // along the line does not pass.
    if (line.rfind(starts, 0) != 0) return ::testing::AssertionFailure() << "the bottom line is:\n" << line;
    // The column is counted from the right edge: 73 on 80 columns, 193 on 200.
    if (!blank(s, s.rows(), s.cols() - 7))
        return ::testing::AssertionFailure() << "it runs into the archiver:\n" << line;
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(EnglishE2E, ListPanelsAreWholeFramesInEveryLineSetAndSize) {
    for (const Place& p : PLACES)
        for (const char* opt : LINESETS) {
            SCOPED_TRACE(std::string(opt) + " at " + std::to_string(p.cols) + "x" + std::to_string(p.rows));
            // Declared before the run, so it is destroyed after it and the directory outlasts the
            // program working in it.
            TempDir t;
            files(t);
            PtyRun run({VSK_BIN, opt}, t.path, {ENGLISH}, p.rows, p.cols);
            // A failed ASSERT leaves the whole test, so the remaining sizes and line sets are not
            // tried; a failed EXPECT lets the session go on.
            ASSERT_TRUE(run.wait_text("A.TXT"));
            EXPECT_TRUE(bottomfits(run.screen, "AUpack EXextract ")) << run.screen.dump();
            EXPECT_EQ(japanese(run.screen), "");

            run.send("H");
            ASSERT_TRUE(run.wait_text("Commands  hit any key")) << run.screen.dump();
            EXPECT_TRUE(framed(run.screen, p.r(3), p.r(21), p.c(20), 6)) << run.screen.dump();
            // The text is 22 characters long and starts two columns right of the frame's left
            // edge.
            EXPECT_EQ(run.screen.text(p.r(4), p.c(22), 22), "SPACE TAB: mark a file");
            EXPECT_EQ(japanese(run.screen), "");
            // Any key turns the page. Each of the three pages lies one row lower and two columns
            // further right than the one before, and the fourth key press closes them.
            run.send("x");
            ASSERT_TRUE(run.wait_text("start a shell")) << run.screen.dump();
            EXPECT_TRUE(framed(run.screen, p.r(4), p.r(22), p.c(22), 6)) << run.screen.dump();
            EXPECT_EQ(japanese(run.screen), "");
            run.send("x");
            ASSERT_TRUE(run.wait_text("make a directory")) << run.screen.dump();
            EXPECT_TRUE(framed(run.screen, p.r(5), p.r(23), p.c(24), 6)) << run.screen.dump();
            EXPECT_EQ(japanese(run.screen), "");
            run.send("x");
            // Waits for the help to vanish, since a key sent earlier could still be taken as the
            // one that closes it.
            ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.dump().find("Commands") == std::string::npos; }));

            run.send("\x1b");
            ASSERT_TRUE(run.wait_text("QUIT??")) << run.screen.dump();
            EXPECT_TRUE(framed(run.screen, p.r(9), p.r(12), p.c(20), 12)) << run.screen.dump();
            EXPECT_EQ(japanese(run.screen), "");
            run.send("n");
            ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.dump().find("QUIT") == std::string::npos; }));

            run.send("s");
            ASSERT_TRUE(run.wait_text("reverse order")) << run.screen.dump();
            EXPECT_TRUE(framed(run.screen, p.r(5), p.r(20), p.c(20), 10)) << run.screen.dump();
            EXPECT_EQ(japanese(run.screen), "");
            // The cursor's bar is as wide as the Japanese item's.
            EXPECT_TRUE(run.screen.at(p.r(11), p.c(25) + 13).attr.reverse);
            run.send("q");
            ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.dump().find("reverse") == std::string::npos; }));
            run.send("\x1b");
            ASSERT_TRUE(run.wait_text("QUIT??"));
            run.send("y");
            EXPECT_EQ(run.wait_exit(), 0);
        }
}

TEST(EnglishE2E, BrowserHelpKeyLineAndPromptsFit) {
    if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "no zip";
    for (const Place& p : PLACES)
        for (const char* opt : LINESETS) {
            SCOPED_TRACE(std::string(opt) + " at " + std::to_string(p.cols) + "x" + std::to_string(p.rows));
            TempDir t;
            files(t);
            // C.TXT stays out of the archive. The cd runs in the child shell, so the test's own
            // working directory is unchanged.
            std::string make = "cd '" + t.path + "' && zip -q A.ZIP A.TXT B.TXT";
            ASSERT_EQ(std::system(make.c_str()), 0);
            PtyRun run({VSK_BIN, opt, "A.ZIP"}, t.path, {ENGLISH}, p.rows, p.cols);
            ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
            EXPECT_TRUE(bottomfits(run.screen, "EXextract Ddelete Fformat Tedit L,ESCback Ssort")) << run.screen.dump();
            EXPECT_EQ(japanese(run.screen), "");

            run.send("H");
            ASSERT_TRUE(run.wait_text("Keys in archive  hit any key")) << run.screen.dump();
            EXPECT_TRUE(framed(run.screen, p.r(3), p.r(20), p.c(20), 3)) << run.screen.dump();
            EXPECT_EQ(japanese(run.screen), "");
            run.send("x");
            ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.dump().find("Keys in") == std::string::npos; }));

            // Extraction: the prompt, and the question an empty line asks.
            run.send("E");
            ASSERT_TRUE(run.wait_text("Extract to:"));
            EXPECT_TRUE(bottomfits(run.screen, "E Extract to:")) << run.screen.dump();
            run.send("\r");
            ASSERT_TRUE(run.wait_text("Extract here?"));
            EXPECT_TRUE(bottomfits(run.screen, "Extract here?  YES=> \"Yy SPACE CR\" cancel=> any other key :"))
                << run.screen.dump();
            run.send("n");
            // The prompt had replaced the key line, so its return shows that the question is over.
            ASSERT_TRUE(run.wait_text("EXextract"));

            run.send(" D");
            ASSERT_TRUE(run.wait_text("delete??"));
            EXPECT_TRUE(bottomfits(run.screen, "delete??  YES=> \"Yy SPACE CR\" cancel=> any other key :"))
                << run.screen.dump();
            run.send("n");
            ASSERT_TRUE(run.wait_text("EXextract"));
            EXPECT_EQ(japanese(run.screen), "");

            // Back in the list: packing into an archive asks its name.
            run.send("L");
            // AUpack tells the list from the browser: EXextract begins the browser's key line but
            // stands in the list's too.
            ASSERT_TRUE(run.wait_text("AUpack"));
            run.send("B");
            ASSERT_TRUE(run.wait_text("Archive name:"));
            EXPECT_TRUE(bottomfits(run.screen, "B Archive name:")) << run.screen.dump();
            run.send("\x1b");
            // The first ESC only leaves the name prompt. The list's key line must be back before
            // the second, which asks about quitting.
            ASSERT_TRUE(run.wait_text("AUpack"));
            EXPECT_EQ(japanese(run.screen), "");
            run.send("\x1b");
            ASSERT_TRUE(run.wait_text("QUIT??"));
            run.send("y");
            EXPECT_EQ(run.wait_exit(), 0);
        }
}

// The language as the environment and the configuration file choose it:
// the usage (--help is answered before the configuration is read), and
// the key line with a configuration.
TEST(EnglishE2E, TheLanguageChosen) {
    // A null cfg selects the --help run. Read together, the rows give the precedence: VSK_LANG
    // beats the configuration, which beats the locale variables; among those, LC_ALL and
    // LC_MESSAGES each beat LANG, and the first entry of LANGUAGE wins unless the locale is C. A
    // plain C locale gives Japanese.
    struct Case {
        std::vector<std::string> env;
        const char* cfg;
        bool english;
    } cases[] = {
        {{ENGLISH}, nullptr, true},
        {{"LANG=C"}, nullptr, false},
        {{"LANG=C.UTF-8"}, nullptr, false},
        {{"LANG=ja_JP.UTF-8"}, nullptr, false},
        {{ENGLISH, "LC_ALL=C"}, nullptr, false},
        {{ENGLISH, "LC_MESSAGES=ja_JP.UTF-8"}, nullptr, false},
        {{"LANG=C", "LANGUAGE=en"}, nullptr, false},  // as gettext: LANGUAGE is not read under C
        {{ENGLISH, "LANGUAGE=ja:en"}, nullptr, false},
        {{"LANG=ja_JP.UTF-8", "LANGUAGE=en"}, nullptr, true},
        {{"LANG=C", "VSK_LANG=en"}, nullptr, true},
        {{ENGLISH, "VSK_LANG=ja"}, nullptr, false},
        {{"LANG=C"}, "VSKLANG=en", true},
        {{ENGLISH}, "VSKLANG=ja", false},
        {{"LANG=C", "VSK_LANG=C"}, "VSKLANG=en", false},
    };
    for (const Case& k : cases) {
        std::string trace;
        for (const std::string& e : k.env) trace += e + " ";
        // The null check is needed because adding a null char pointer to a std::string is
        // undefined.
        SCOPED_TRACE(trace + (k.cfg ? k.cfg : ""));
        TempDir t;
        if (k.cfg) {
            // Written before the program starts, so the settings are in place when it reads them.
            t.file(".config/velsko/vsk.cfg", std::string(k.cfg) + "\r\n");
            t.file("A.TXT", "a");
            PtyRun run({VSK_BIN}, t.path, k.env);
            // The whole word is awaited because AU alone begins the key line in both languages.
            ASSERT_TRUE(run.wait_text(k.english ? "AUpack" : "AU圧縮")) << run.screen.dump();
            EXPECT_EQ(run.quit(), 0);
        } else {
            PtyRun run({VSK_BIN, "--help"}, t.path, k.env);
            ASSERT_TRUE(run.wait_text(k.english ? "usage   : VSK" : "起動方法：VSK")) << run.screen.dump();
            // The usage run ends by itself, so no quit keys are sent, unlike the list above.
            EXPECT_EQ(run.wait_exit(), 0);
        }
    }
}
