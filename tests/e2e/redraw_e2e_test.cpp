// The real binary in a pseudo-terminal, its bytes rendered by a real
// terminal emulator: after a long random key sequence, sent one key at a
// time, the terminal shows what a full redraw of the same screen shows.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../support/emulator.h"
#include "../support/pty.h"

using e2e::PtyRun;
using e2e::TempDir;

namespace {

// Reads until nothing more comes for quiet_ms.
void settle(PtyRun& run, int quiet_ms = 30) {
    for (std::size_t before = run.raw.size() + 1; before != run.raw.size();) {
        before = run.raw.size();
        run.pump(quiet_ms);
    }
}

TEST(RedrawE2E, RandomKeysShowWhatAFullRedrawShows) {
    TempDir t;
    for (int i = 1; i <= 260; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "F%04d.TXT", i);
        t.file(n, std::string(static_cast<std::size_t>(i), 'x'));
    }
    for (const char* n : {u8"仕様書.txt", u8"日本語のとても長いファイル名.txt", u8"résumé.doc", u8"ｶﾀｶﾅ.TXT",
                          u8"○※→.txt", "averyverylongfilename.txt"})
        t.file(n, "abc");
    t.dir("DOC");
    t.dir(u8"ソース");
    PtyRun run({VSK_BIN, "/V"}, t.path);
    ASSERT_TRUE(run.wait_text("files."));
    settle(run);
    // Keys of the list, the sort panel, the help and the quit question
    // (ESC, then a key that goes back), none that quits or runs a program.
    const std::vector<std::string> keys = {"\x1b[B", "\x1b[A", "\x1b[C", "\x1b[D", "\x1b[6~", "\x1b[5~", " ", "\t",
                                           "w", "f", "v", "/", "@", "s", "h", "?", "\x1b", "c", "r", "i"};
    std::mt19937 rng(7);
    for (int k = 1; k <= 160; ++k) {
        const std::string& key = keys[rng() % keys.size()];
        run.send(key);
        settle(run);
        if (key == "\x1b") {
            run.send("i");  // no: any key but a yes (n moves files)
            settle(run);
        }
        if (k % 40) continue;
        // The screen as sent key by key, then as the program draws it
        // whole (on a resize) on a fresh terminal. A key sent before the
        // program was ready may have been dropped: the same for both.
        settle(run, 300);
        test::Emulator keyed(24, 80), whole(24, 80);
        keyed.feed(run.raw);
        std::size_t mark = run.raw.size();
        run.kill(SIGWINCH);
        ASSERT_TRUE(run.wait_for([&](const sim::VScreen&) { return run.raw.find("\x1b[2J", mark) != std::string::npos; }))
            << "no redraw";
        settle(run, 300);
        whole.feed(run.raw.substr(mark));
        int bad = 0;
        for (int r = 1; r <= 24; ++r)
            for (int c = 1; c <= 80; ++c)
                if (keyed.look(r, c) != whole.look(r, c) && ++bad <= 5)
                    ADD_FAILURE() << "after key " << k << ": cell " << r << "," << c << " shows " << keyed.look(r, c)
                                  << ", a full redraw " << whole.look(r, c);
        EXPECT_EQ(keyed.visible(), whole.visible()) << "after key " << k;
        if (whole.visible()) {
            EXPECT_EQ(keyed.cur_row(), whole.cur_row()) << "after key " << k;
            EXPECT_EQ(keyed.cur_col(), whole.cur_col()) << "after key " << k;
        }
        if (HasFailure()) return;
    }
    // Keys that do nothing in the list close whatever help page is open.
    for (int i = 0; i < 3; ++i) {
        run.send("i");
        settle(run);
    }
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0) << run.screen.dump();
}

}  // namespace
