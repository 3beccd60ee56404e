// The terminal's states with the real binary in a pseudo-terminal: every
// signal that ends the process, suspend and continue under a job-control
// shell, resizes, a terminal too small, the line input on the bottom line,
// special keys without a meaning, and the width of ambiguous characters.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/pty.h"

using e2e::PtyRun;
using e2e::TempDir;

namespace {

const std::string DOWN = "\x1b[B";

// A directory of 30 files, one with a Japanese name.
struct Dir {
    TempDir t;
    Dir() {
        for (int i = 1; i <= 30; ++i) {
            char n[32];
            std::snprintf(n, sizeof n, "FILE%02d.TXT", i);
            t.file(n, "x");
        }
        t.file("日本語.txt", "y");
    }
};

bool title_shown(const sim::VScreen& s) { return s.row_text(1).find(" Velsko Ver1.40") == 0; }
// The whole list drawn: the title and the key line.
bool drawn(const sim::VScreen& s) { return title_shown(s) && s.row_text(24).find("LHA") != std::string::npos; }

// No core files from the signals below.
void no_cores() {
    struct rlimit rl{0, 0};
    setrlimit(RLIMIT_CORE, &rl);
}

// The cursor is shown after the last time it was hidden.
bool cursor_shown_at_end(const std::string& raw) {
    std::size_t hide = raw.rfind("\x1b[?25l"), show = raw.rfind("\x1b[?25h");
    return show != std::string::npos && (hide == std::string::npos || show > hide);
}

std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t i = hay.find(needle); i != std::string::npos; i = hay.find(needle, i + needle.size())) ++n;
    return n;
}

}  // namespace

TEST(TerminalE2E, EverySignalThatEndsTheProcessRestoresTheTerminal) {
    no_cores();
    Dir d;
    struct Case {
        int sig;
        int code;  // the exit status PtyRun reports: 128 + the signal, or the break's 4
    } cases[] = {
        {SIGABRT, 128 + SIGABRT}, {SIGUSR1, 128 + SIGUSR1}, {SIGALRM, 128 + SIGALRM},
        {SIGSEGV, 128 + SIGSEGV}, {SIGUSR2, 128 + SIGUSR2}, {SIGRTMIN + 1, 128 + SIGRTMIN + 1},
        {SIGTERM, 4},             {SIGHUP, 4},             {SIGQUIT, 4},             {SIGINT, 4},
    };
    for (const Case& c : cases) {
        PtyRun run({VSK_BIN}, d.t.path);
        ASSERT_TRUE(run.wait_text("FILE01.TXT")) << c.sig;
        ASSERT_NE(run.stty(), run.settings_before());  // raw while the list is shown
        run.kill(c.sig);
        EXPECT_EQ(run.wait_exit(), c.code) << c.sig;
        EXPECT_EQ(run.stty(), run.settings_before()) << c.sig;
        EXPECT_TRUE(cursor_shown_at_end(run.raw)) << c.sig;
        // Attributes reset and the cursor left below the screen, for the shell.
        if (c.code > 128) {
            EXPECT_NE(run.raw.find("\x1b[0m\x1b[?25h\x1b[24;1H\r\n"), std::string::npos) << c.sig;
        }
    }
}

// Velsko under an interactive shell with job control, as a user runs it.
struct ShellRun {
    TempDir home;
    PtyRun run;
    explicit ShellRun(const std::string& dir)
        : run({"/bin/bash", "--norc", "--noprofile", "-i"}, dir,
              {"PS1=$ ", "HOME=" + home.path, "HISTFILE=/dev/null"}) {
        run.wait_for([](const sim::VScreen& s) { return s.row_text(1).find("$ ") == 0; });
    }
    // The pid of the shell's child (Velsko), from /proc.
    int child() {
        std::ifstream f("/proc/" + std::to_string(run.pid()) + "/task/" + std::to_string(run.pid()) + "/children");
        int pid = 0;
        f >> pid;
        return pid;
    }
    // A process's state letter and its terminal's foreground group, from /proc.
    static std::pair<char, int> state(int pid) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        std::string st((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::size_t close = st.rfind(')');
        if (close == std::string::npos) return {'?', 0};
        std::istringstream rest(st.substr(close + 2));
        char c = '?';
        int ppid = 0, pgrp = 0, session = 0, tty = 0, tpgid = 0;
        rest >> c >> ppid >> pgrp >> session >> tty >> tpgid;
        return {c, tpgid};
    }
    // Velsko and every process below it stopped, and the terminal the
    // shell's again: the job is stopped as the shell sees it.
    bool job_stopped(int timeout_ms = 5000) {
        int vsk = child();
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            std::vector<int> all{vsk};
            for (std::size_t i = 0; i < all.size(); ++i) {
                std::ifstream f("/proc/" + std::to_string(all[i]) + "/task/" + std::to_string(all[i]) + "/children");
                for (int c; f >> c;) all.push_back(c);
            }
            bool stopped = std::all_of(all.begin(), all.end(), [](int p) { return state(p).first == 'T'; });
            if (stopped && state(vsk).second == run.pid()) return true;
            run.pump(20);
        }
        return false;
    }
};

TEST(TerminalE2E, CtrlZAndSigtstpSuspendAndFgRedrawsInRawMode) {
    Dir d;
    for (bool by_key : {true, false}) {
        ShellRun sh(d.t.path);
        std::string shell_mode = sh.run.stty();
        sh.run.send(std::string(VSK_BIN) + "\r");
        ASSERT_TRUE(sh.run.wait_text("FILE01.TXT"));
        sh.run.pump(200);
        std::string raw_mode = sh.run.stty();
        ASSERT_NE(raw_mode, shell_mode);
        sh.run.send(DOWN);
        ASSERT_TRUE(sh.run.wait_for([](const sim::VScreen& s) { return s.at(3, 2).attr == sim::sgr("7;46"); }));
        std::size_t before = sh.run.raw.size();
        if (by_key) sh.run.send("\x1a");
        else ::kill(sh.child(), SIGTSTP);
        ASSERT_TRUE(sh.run.wait_text("Stopped")) << by_key;
        // The terminal was handed back: cursor shown, below the screen.
        std::string stop = sh.run.raw.substr(before);
        EXPECT_NE(stop.find("\x1b[?25h\x1b[24;1H\r\n"), std::string::npos);
        sh.run.send("fg\r");
        sh.run.screen.clear();
        // Redrawn whole, the cursor where it was, and keys work in raw mode.
        ASSERT_TRUE(sh.run.wait_for([](const sim::VScreen& s) {
            return title_shown(s) && s.at(3, 2).attr == sim::sgr("7;46") &&
                   s.row_text(24).find("LHA") != std::string::npos;
        })) << sh.run.screen.dump();
        EXPECT_EQ(sh.run.stty(), raw_mode);
        sh.run.send(DOWN);
        EXPECT_TRUE(sh.run.wait_for([](const sim::VScreen& s) { return s.at(4, 2).attr == sim::sgr("7;46"); }));
        sh.run.send("q");
        // Back at the shell's prompt, on the bottom line where Velsko left the cursor.
        EXPECT_TRUE(sh.run.wait_for([](const sim::VScreen& s) { return s.row_text(24).find("$ ") == 0; }));
        sh.run.send("echo done-$((1+1))\r");
        EXPECT_TRUE(sh.run.wait_text("done-2"));
        sh.run.send("exit\r");
        EXPECT_EQ(sh.run.wait_exit(), 0);
    }
}

TEST(TerminalE2E, ContinuedAfterAStopFromOutsideItTakesTheTerminalBack) {
    Dir d;
    PtyRun run({VSK_BIN}, d.t.path);
    ASSERT_TRUE(run.wait_text("FILE01.TXT"));
    run.pump(100);
    std::string raw_mode = run.stty();
    run.kill(SIGSTOP);
    run.pump(100);
    run.restore_settings();  // what a shell does while the job is stopped
    run.screen.clear();
    run.kill(SIGCONT);
    EXPECT_TRUE(run.wait_for([](const sim::VScreen& s) {
        return title_shown(s) && s.row_text(24).find("LHA") != std::string::npos;
    })) << run.screen.dump();
    EXPECT_EQ(run.stty(), raw_mode);
    EXPECT_FALSE(run.screen.cursor_visible());
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(run.stty(), run.settings_before());
}

TEST(TerminalE2E, QuitLeavesTheListAndAClearBottomLineForTheShell) {
    Dir d;
    PtyRun run({VSK_BIN}, d.t.path);
    ASSERT_TRUE(run.wait_text("FILE01.TXT"));
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    run.pump(100);
    // The list stays on the screen; the bottom line, where the shell's
    // prompt comes, holds nothing of the key line or the archiver name.
    EXPECT_TRUE(title_shown(run.screen)) << run.screen.dump();
    EXPECT_EQ(run.screen.row_text(24).find_first_not_of(' '), std::string::npos) << run.screen.dump();
    EXPECT_TRUE(cursor_shown_at_end(run.raw));
}

// The list is drawn on the alternate screen: every way out gives the
// terminal back what it showed before, an interactive shell ("!") runs on
// the terminal's own screen, and a pager that leaves the alternate screen
// itself (as less does) does not take the list off it.
TEST(TerminalE2E, TheAlternateScreenIsLeftOnEveryWayOut) {
    no_cores();
    Dir d;
    d.t.file("show.sh", "#!/bin/sh\nprintf 'from the shell\\n'\n");
    std::filesystem::permissions(d.t.path + "/show.sh", std::filesystem::perms::owner_all);
    d.t.file("pager.sh", "printf '\\033[?1049hPAGER\\033[?1049l'\n");
    const std::vector<std::string> env = {"VSK_ALTSCREEN=1", "SHELL=" + d.t.path + "/show.sh",
                                          "PAGER=sh " + d.t.path + "/pager.sh"};
    const int PAGER = -1;
    for (int sig : {0, PAGER, SIGTERM, SIGSEGV}) {
        PtyRun run({VSK_BIN}, d.t.path, env);
        ASSERT_TRUE(run.wait_text("FILE01.TXT")) << sig;
        EXPECT_TRUE(run.screen.alternate());
        EXPECT_LT(run.raw.find("\x1b[?1049h"), run.raw.find("FILE01.TXT"));
        if (sig == PAGER) {
            // The pager on FILE01.TXT, then q.
            run.send("\r");
            ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.alternate() && drawn(s); }))
                << run.screen.dump();
            run.pump(200);  // raw mode again, for the key
            sig = 0;
        }
        if (sig) run.kill(sig);
        else run.send("q");
        EXPECT_EQ(run.wait_exit(), sig == SIGSEGV ? 128 + SIGSEGV : sig ? 4 : 0) << sig;
        run.pump(50);
        EXPECT_FALSE(run.screen.alternate()) << sig;
        EXPECT_EQ(run.screen.dump().find("FILE01.TXT"), std::string::npos) << sig << "\n" << run.screen.dump();
        EXPECT_TRUE(cursor_shown_at_end(run.raw)) << sig;
        EXPECT_EQ(run.stty(), run.settings_before()) << sig;
    }
    // The shell's own screen for "!": what it writes stays there.
    PtyRun run({VSK_BIN}, d.t.path, env);
    ASSERT_TRUE(run.wait_text("FILE01.TXT"));
    run.send("!");
    ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.alternate() && drawn(s); })) << run.screen.dump();
    run.pump(200);
    run.send("q");
    run.wait_exit();
    run.pump(50);
    EXPECT_FALSE(run.screen.alternate());
    EXPECT_NE(run.screen.dump().find("from the shell"), std::string::npos) << run.screen.dump();
    EXPECT_EQ(run.screen.dump().find("FILE01.TXT"), std::string::npos) << run.screen.dump();
    // Ctrl-Z: the shell gets its own screen while Velsko is stopped, and
    // fg brings the list back on the alternate one.
    ShellRun sh(d.t.path);
    sh.run.send("VSK_ALTSCREEN=1 " + std::string(VSK_BIN) + "\r");
    ASSERT_TRUE(sh.run.wait_text("FILE01.TXT"));
    sh.run.send("\x1a");
    ASSERT_TRUE(sh.run.wait_text("Stopped"));
    EXPECT_FALSE(sh.run.screen.alternate());
    EXPECT_EQ(sh.run.screen.dump().find("FILE01.TXT"), std::string::npos) << sh.run.screen.dump();
    sh.run.send("fg\r");
    ASSERT_TRUE(sh.run.wait_for([](const sim::VScreen& s) { return s.alternate() && drawn(s); }))
        << sh.run.screen.dump();
    sh.run.pump(200);
    sh.run.send("q");
    EXPECT_TRUE(sh.run.wait_for([](const sim::VScreen& s) { return !s.alternate() && s.dump().find("fg") != std::string::npos; }))
        << sh.run.screen.dump();
    sh.run.send("exit\r");
    EXPECT_EQ(sh.run.wait_exit(), 0);
}

TEST(TerminalE2E, ResizeRedrawsAndATooSmallTerminalShowsOneLine) {
    Dir d;
    PtyRun run({VSK_BIN}, d.t.path);
    ASSERT_TRUE(run.wait_text("FILE01.TXT"));
    run.send(DOWN);
    ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.at(3, 2).attr == sim::sgr("7;46"); }));
    // Larger: the screen drawn again to the new size, the key line on the
    // last row, the cursor on its entry in cells of 100 / 5 columns.
    run.resize(30, 100);
    EXPECT_TRUE(run.wait_for([](const sim::VScreen& s) {
        return title_shown(s) && s.at(3, 2).attr == sim::sgr("7;46") && s.row_text(30).find("LHA") != std::string::npos;
    })) << run.screen.dump();
    // Too narrow, then too low: one line, nothing wrapped or scrolled.
    for (auto size : {std::pair<int, int>{24, 70}, std::pair<int, int>{20, 80}}) {
        run.resize(size.first, size.second);
        std::string msg = "Velsko needs at least 80x24; the terminal is " + std::to_string(size.second) +
                          "x" + std::to_string(size.first) + ".";
        msg.resize(std::min<std::size_t>(msg.size(), static_cast<std::size_t>(size.second)));
        EXPECT_TRUE(run.wait_for([&](const sim::VScreen& s) { return s.row_text(1).find(msg) == 0; }))
            << run.screen.dump();
        run.pump(100);
        for (int r = 2; r <= size.first; ++r) EXPECT_EQ(run.screen.row_text(r), std::string(size.second, ' ')) << r;
        // Keys still act, out of sight; their drawing waits.
        run.send(DOWN);
        run.pump(100);
        EXPECT_EQ(run.screen.row_text(2), std::string(size.second, ' '));
    }
    // Large enough again: the screen with both moves of the cursor.
    run.resize(24, 80);
    EXPECT_TRUE(run.wait_for([](const sim::VScreen& s) {
        return title_shown(s) && s.at(5, 2).attr == sim::sgr("7;46") && s.row_text(24).find("LHA") != std::string::npos;
    })) << run.screen.dump();
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(run.stty(), run.settings_before());
}

TEST(TerminalE2E, StartedInASmallTerminalItShowsTheMessageAndEndsCleanly) {
    Dir d;
    PtyRun run({VSK_BIN}, d.t.path, {}, 20, 60);
    EXPECT_TRUE(run.wait_text("Velsko needs at least 80x24; the terminal is 60x20."));
    run.pump(100);
    EXPECT_EQ(run.raw.find("FILE01"), std::string::npos);
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(run.stty(), run.settings_before());
    EXPECT_TRUE(cursor_shown_at_end(run.raw));
}

TEST(TerminalE2E, TheLinePromptScrollsWithinTheBottomLine) {
    Dir d;
    PtyRun run({VSK_BIN}, d.t.path);
    ASSERT_TRUE(run.wait_text("FILE01.TXT"));
    std::string row1 = run.screen.row_text(1), row2 = run.screen.row_text(2), row23 = run.screen.row_text(23);
    run.send("L");
    ASSERT_TRUE(run.wait_text("WildCard : "));
    // 139 bytes: 60 double-byte characters and 19 letters.
    std::string typed;
    for (int i = 0; i < 60; ++i) typed += "表";
    typed += std::string(19, 'a');
    run.send(typed);
    // The tail that fits columns 13 to 79 behind "<" in column 12, from a
    // whole character; the cursor after it.
    std::string tail;
    for (int i = 0; i < 24; ++i) tail += "表";
    tail += std::string(19, 'a');
    EXPECT_TRUE(run.wait_for([&](const sim::VScreen& s) { return s.text(24, 12, 69).find("<" + tail) == 0; }))
        << run.screen.row_text(24);
    run.pump(100);
    EXPECT_EQ(run.screen.text(24, 12, 1), "<");
    EXPECT_NE(run.screen.row_text(24).find(tail), std::string::npos);
    EXPECT_EQ(run.screen.cur_row(), 24);
    EXPECT_LE(run.screen.cur_col(), 80);
    // Nothing above moved.
    EXPECT_EQ(run.screen.row_text(1), row1);
    EXPECT_EQ(run.screen.row_text(2), row2);
    EXPECT_EQ(run.screen.row_text(23), row23);
    // Back to a line that fits: shown whole from column 12 again.
    run.send(std::string(19 + 34 * 1, '\x7f'));  // 19 letters and 34 double-byte characters
    std::string left;
    for (int i = 0; i < 26; ++i) left += "表";
    EXPECT_TRUE(run.wait_for([&](const sim::VScreen& s) {
        return s.text(24, 1, 80).find("WildCard : " + left + " ") == 0;
    })) << run.screen.row_text(24);
    run.send("\x1b");
    EXPECT_TRUE(run.wait_text("31files."));
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
}

TEST(TerminalE2E, TypedCharactersThatShiftJisLacksMatchThemselves) {
    TempDir t;
    for (const char* n : {"café.txt", "cafe.txt", "x😀.txt", "xa.txt", "xemoji.txt"}) t.file(n, "1");
    PtyRun run({VSK_BIN}, t.path);
    ASSERT_TRUE(run.wait_text("5files."));
    // Shown as typed, each private code in its two columns; a backspace
    // takes the whole character.
    run.send("L");
    ASSERT_TRUE(run.wait_text("WildCard : "));
    run.send("é😀z");
    EXPECT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.text(24, 12, 13) == "é   😀      z"; }))
        << run.screen.row_text(24);
    run.send("\x7f\x7f");
    EXPECT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.text(24, 12, 14) == "é" + std::string(13, ' '); }))
        << run.screen.row_text(24);
    run.send("\x7f\x7f");
    EXPECT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.text(24, 12, 4) == "    "; }));
    // "café*" and "x😀*" find their one file each, not every file as a "?"
    // would.
    struct Case {
        const char *pat, *found;
    } cases[] = {{"café*", "caf?.txt    "}, {"x😀*", "x?.txt      "}};
    for (const Case& c : cases) {
        run.send(std::string(c.pat) + "\r");
        EXPECT_TRUE(run.wait_for([&](const sim::VScreen& s) {
            return s.row_text(1).find("1files.") != std::string::npos && s.text(2, 2, 12) == c.found &&
                   s.row_text(24).find("LHA") != std::string::npos;
        })) << c.pat << "\n" << run.screen.dump();
        run.send("L");
        ASSERT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.row_text(24).find("WildCard :  ") == 0; }));
    }
    run.send("\x1b");
    EXPECT_TRUE(run.wait_text("5files."));
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
}

TEST(TerminalE2E, SpecialKeysWithoutAMeaningDoNothing) {
    Dir d;
    PtyRun run({VSK_BIN}, d.t.path);
    ASSERT_TRUE(run.wait_text("FILE01.TXT"));
    run.pump(100);
    std::string screen = run.screen.dump();
    // F1-F4, F9-F12, Insert, Delete, and an unknown sequence (F5 to F8 do
    // file work); as DOS scan codes Delete would read as "S" (sort), F9 as
    // "C".
    const char* keys[] = {"\x1bOP",  "\x1bOQ",  "\x1bOR",  "\x1bOS", "\x1b[20~", "\x1b[21~",
                          "\x1b[23~", "\x1b[24~", "\x1b[2~",  "\x1b[3~", "\x1b[[A",  "\x1b[99~"};
    for (const char* k : keys) {
        run.send(k);
        run.pump(60);
        EXPECT_EQ(run.screen.dump(), screen) << testing::PrintToString(std::string(k));
    }
    run.send(DOWN);
    EXPECT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.at(3, 2).attr == sim::sgr("7;46"); }));
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
}

// Home and End, in each form a terminal sends them: the first and the
// last entry of the list, on its page.
TEST(TerminalE2E, HomeAndEndGoToTheFirstAndTheLastEntry) {
    TempDir t;
    for (int i = 1; i <= 300; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "F%03d.TXT", i);
        t.file(n, "x");
    }
    PtyRun run({VSK_BIN, "/N"}, t.path);
    ASSERT_TRUE(run.wait_text("<page 1/3>")) << run.screen.dump();
    const std::pair<std::string, std::string> forms[] = {
        {"\x1b[F", "\x1b[H"}, {"\x1bOF", "\x1bOH"}, {"\x1b[4~", "\x1b[1~"}, {"\x1b[8~", "\x1b[7~"}};
    for (const auto& [end, home] : forms) {
        run.send(end);
        ASSERT_TRUE(run.wait_text("<page 3/3>")) << testing::PrintToString(end) << run.screen.dump();
        // 300 names sorted, 110 a page: F300.TXT is the 80th of page 3,
        // row 16, column 5, under the cursor.
        EXPECT_TRUE(run.wait_for([](const sim::VScreen& s) {
            return s.text(17, 66, 8) == "F300.TXT" && s.at(17, 66).attr == sim::sgr("7;46");
        })) << run.screen.dump();
        run.send(home);
        ASSERT_TRUE(run.wait_text("<page 1/3>")) << run.screen.dump();
        EXPECT_TRUE(run.wait_for([](const sim::VScreen& s) { return s.at(2, 2).attr == sim::sgr("7;46"); }));
    }
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
}

// A terminal that never answers the width question: a key typed while the
// answer is still awaited is read once the wait is over, not kept back
// until the next one.
TEST(TerminalE2E, AKeyTypedWhileASilentTerminalIsAskedItsWidthIsRead) {
    // Enough files that the q comes while the rest of them are read after
    // the first screen, before the program waits for a key.
    TempDir t;
    for (int i = 1; i <= 30000; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "F%05d.TXT", i);
        std::ofstream(t.path + "/" + n);
    }
    PtyRun run({VSK_BIN}, t.path);
    run.answer_dsr = false;
    ASSERT_TRUE(run.wait_text("30000files.")) << run.screen.dump();
    run.send("q");
    EXPECT_EQ(run.wait_exit(3000), 0);
}

TEST(TerminalE2E, AmbiguousWidthIsAskedOfTheTerminalAndTheSettingOverrides) {
    Dir d;
    struct Case {
        std::vector<std::string> env;
        std::string reply;  // the terminal's answer to where the cursor is after ○
        bool asked, wide;
    } cases[] = {
        {{}, "", true, false},                        // the cursor in column 2: one column
        {{}, "\x1b[5;3R", true, true},                // column 3: two columns
        {{"VSK_AMBIWIDTH=1"}, "\x1b[5;3R", false, false},
        {{"VSK_AMBIWIDTH=2"}, "", false, true},
    };
    std::size_t lines[2] = {0, 0};
    for (const Case& c : cases) {
        PtyRun run({VSK_BIN, "/KI"}, d.t.path, c.env);
        run.dsr_reply = c.reply;
        ASSERT_TRUE(run.wait_text("FILE01.TXT"));
        EXPECT_EQ(run.raw.find("\x1b[6n") != std::string::npos, c.asked);
        std::size_t from = run.raw.size();
        run.send("H");  // the help panel, framed with box drawing
        run.pump(300);
        std::size_t n = count(run.raw.substr(from), "━") + count(run.raw.substr(from), "─");
        EXPECT_GT(n, 0u);
        if (!lines[c.wide]) lines[c.wide] = n;
        EXPECT_EQ(n, lines[c.wide]);
        run.send("x");  // the second page
        run.pump(100);
        run.send("x");  // the third, of the file-work keys
        run.pump(100);
        run.send("x");  // closed
        run.pump(100);
        run.send("q");
        EXPECT_EQ(run.wait_exit(), 0);
    }
    // Padded to two columns only where the terminal draws them one wide:
    // each horizontal piece twice, and the two left corners continue with
    // a line.
    EXPECT_EQ(lines[0], 2 * lines[1] + 2);
}

TEST(TerminalE2E, CtrlZInThePagerAndFgGiveTheTerminalBackToThePager) {
    if (access("/usr/bin/less", X_OK) != 0) GTEST_SKIP() << "needs less";
    Dir d;
    d.t.file("FILE01.TXT", "text-in-the-pager\n");
    ShellRun sh(d.t.path);
    // less stops itself after its own clean-up, later than the rest of the job.
    sh.run.send(std::string("PAGER=/usr/bin/less ") + VSK_BIN + "\r");
    ASSERT_TRUE(sh.run.wait_text("FILE01.TXT"));
    sh.run.pump(200);
    sh.run.send("\r");
    ASSERT_TRUE(sh.run.wait_text("text-in-the-pager")) << sh.run.screen.dump();
    sh.run.pump(200);
    sh.run.send("\x1a");
    // The shell's "Stopped" may be written before less has put its own
    // screen away, and so vanish with it: the job's state is read instead.
    int vsk = sh.child();
    ASSERT_TRUE(sh.job_stopped()) << sh.run.screen.dump();
    sh.run.screen.clear();
    sh.run.send("fg\r");
    // The pager has the terminal again, and Velsko is not stopped a second time.
    ASSERT_TRUE(sh.run.wait_text("text-in-the-pager")) << sh.run.screen.dump();
    sh.run.pump(500);
    EXPECT_NE(ShellRun::state(vsk).first, 'T');
    EXPECT_EQ(ShellRun::state(vsk).second, vsk);
    sh.run.send("q");
    ASSERT_TRUE(sh.run.wait_for(title_shown)) << sh.run.screen.dump();
    sh.run.pump(300);
    sh.run.send("q");
    EXPECT_TRUE(sh.run.wait_for([](const sim::VScreen& s) { return s.row_text(24).find("$ ") == 0; }))
        << sh.run.screen.dump();
    sh.run.send("exit\r");
    EXPECT_EQ(sh.run.wait_exit(), 0);
}
