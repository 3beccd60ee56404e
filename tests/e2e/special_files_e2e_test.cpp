// Files that are not regular, named like archives and programs: opening
// them never blocks, and the list goes on as if the archive were empty.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "../support/pty.h"

using e2e::PtyRun;
using e2e::TempDir;

namespace {

bool cursor_at(const sim::VScreen& s, int row, int col) {
    return s.at(row + 1, (col - 1) * 16 + 2).attr == sim::sgr("7;46");
}

TEST(SpecialFilesE2E, AFifoNamedLikeAnArchiveNeverBlocks) {
    TempDir t;
    // Listed by name: A.LZH, B.ZIP, C.EXE, D.TXT.
    for (const char* n : {"/A.LZH", "/B.ZIP", "/C.EXE"}) ASSERT_EQ(mkfifo((t.path + n).c_str(), 0644), 0);
    t.file("D.TXT", "text");
    PtyRun run({VSK_BIN, "/N"}, t.path);
    ASSERT_TRUE(run.wait_text("4files.")) << run.screen.dump();
    std::string before = run.screen.row_text(2);

    // Keys typed while a command runs are dropped: each waits for the last.
    auto key = [&run](const char* k, int col) {
        run.send(k);
        run.pump(400);
        return run.wait_for([col](const sim::VScreen& s) { return cursor_at(s, 1, col); }, 3000);
    };
    // RET on the archives: the listers read nothing, and the directory is
    // listed again at once, the cursor on the archive. E on the .EXE: the
    // self-extracting test reads nothing, nothing runs.
    EXPECT_TRUE(key("\r", 1)) << run.screen.dump();
    EXPECT_TRUE(key("\x1b[C", 2)) << run.screen.dump();
    EXPECT_TRUE(key("\r", 2)) << run.screen.dump();
    EXPECT_TRUE(key("\x1b[C", 3)) << run.screen.dump();
    EXPECT_TRUE(key("e", 3)) << run.screen.dump();
    EXPECT_EQ(run.screen.row_text(2), before);
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0) << run.screen.dump();
}

}  // namespace
