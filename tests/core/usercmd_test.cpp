// User commands and the command interpreter on the simulated DOS: the
// length without extension, the placeholders of a user command, and the
// shell with the rescan after it.
#include <string>

#include "../../src/core/console/console.h"
#include "programs_fixture.h"

using sim::sj;

namespace {

class UserCmd : public progtest::ProgTest {};

TEST_F(UserCmd, LengthWithoutExtension) {
    struct Case {
        std::string path;
        int len;
    } cases[] = {
        {"A.B.C", 3},  // the last dot counts
        {"C:\\TMP\\MAIN.C", 11},
        {"C:\\V1.0\\README", 14},  // no dot in the last component
        {"C:\\TMP\\README", 13},
        {"C:NAME", 6},
        {"C:.", 2},
        {"", 0},
        {".PROFILE", 0},
        // The second byte 0x5C of a double-byte character is not a separator.
        {sj("C:\\TMP\\A.表"), 8},
        {sj("C:\\TMP\\表.TXT"), 9},
    };
    for (const Case& c : cases) EXPECT_EQ(noextlen(c.path.c_str()), c.len) << sim::u8(c.path);
}

TEST_F(UserCmd, PlaceholdersMakeTheCommandLine) {
    struct Case {
        const char* pname;
        std::string fname;
        std::string line;  // name pieces in brackets
    } cases[] = {
        {"TYPE", "C:\\TMP\\README.DOC", "TYPE [C:\\TMP\\README.DOC]"},
        {"%%F %%F", "C:\\TMP\\MAIN.C", "[C:\\TMP\\MAIN.C] [C:\\TMP\\MAIN.C]"},
        {"CC %%f.o", "C:\\TMP\\MAIN.C", "CC [C:\\TMP\\MAIN].o"},
        {"%%f", "C:\\TMP\\README", "[C:\\TMP\\README]"},
        {"%%f", "C:\\V1.0\\README", "[C:\\V1.0\\README]"},
        {"X%%f%%F", "C:\\TMP\\A.B", "X[C:\\TMP\\A][C:\\TMP\\A.B]"},
        // Only the three-character placeholders, case included.
        {"%F", "C:\\TMP\\A.B", "%F [C:\\TMP\\A.B]"},
        {"%%%F", "C:\\TMP\\A.B", "%[C:\\TMP\\A.B]"},
        {"%%x %%", "C:\\TMP\\A.B", "%%x %% [C:\\TMP\\A.B]"},
        {"%%FF", "C:\\TMP\\A.B", "[C:\\TMP\\A.B]F"},
        // A name with shell syntax is one name piece.
        {"cat %%F", "C:\\TMP\\;touch X", "cat [C:\\TMP\\;touch X]"},
        {"", "C:\\TMP\\A", " [C:\\TMP\\A]"},
    };
    for (const Case& c : cases) {
        dos.lines.clear();
        dos.take_out();
        EXPECT_EQ(usercmd(c.pname, c.fname.c_str()), 0);
        ASSERT_EQ(dos.lines.size(), 1u);
        EXPECT_EQ(dos.lines[0], c.line) << c.pname;
        EXPECT_EQ(dos.out.substr(0, 4), "\x1b[2J");
        EXPECT_FALSE(dos.screen.cursor_visible());
    }
}

TEST_F(UserCmd, TheShellRunsAndTheDirectoryIsRescanned) {
    dos.make_file('C', "OLD.TXT", "x");
    xscriptflag = 1;
    dos.onprogram = [this](const progtest::ProgRun&) {
        EXPECT_TRUE(dos.screen.cursor_visible());
        dos.make_file('C', "NEW.TXT", "made at the prompt");
    };
    uint32_t n = 0;
    uint64_t total = 0;
    std::strcpy(pathbuf, "*.TXT");
    EXPECT_EQ(shellrescan(&n, &total, pathbuf, &settings), 0);
    ASSERT_EQ(dos.runs.size(), 1u);
    EXPECT_EQ(dos.runs[0].program, "command.com");
    EXPECT_TRUE(dos.runs[0].args.empty());
    EXPECT_TRUE(dos.lines.empty());
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(total, 19u);
    EXPECT_EQ(dos.out.substr(0, 2), "\x1b" "1");
    EXPECT_NE(dos.out.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(dos.out.substr(dos.out.size() - 2), "\x1b" "0");
    EXPECT_FALSE(dos.screen.cursor_visible());

    // Everything removed at the prompt: nothing to list.
    dos.onprogram = [this](const progtest::ProgRun&) {
        dos.remove("C:\\OLD.TXT");
        dos.remove("C:\\NEW.TXT");
    };
    std::filesystem::remove(dos.root('C') + "/TMP");
    EXPECT_EQ(shellrescan(&n, &total, pathbuf, &settings), 1);
}

}  // namespace
