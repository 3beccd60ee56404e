// The directory list's command loop on the simulated DOS: keys in, the
// screen, the marks and the settings out.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "../../src/core/console/console.h"
#include "../../src/core/filelist/files.h"
#include "../../src/core/filelist/sort.h"
#include "../../src/core/filelist/velsko.h"
#include "archive_bytes.h"
#include "recorder.h"
#include "../sim/fixture.h"

using sim::sj;

namespace {

// Scans the current directory with the pattern and runs the list on the
// keys; the loop's result, or -code when the program ended.
int runlist(sim::SimDos& dos, const std::string& keys, const char* pattern = "*.*") {
    std::strcpy(pathbuf, pattern);
    uint32_t n = 0;
    uint64_t total = 0;
    if (path2f(&n, &total, pathbuf, &settings)) return -1;
    UserCmds userpr{};
    allmarked = 0;  // as at the program's start
    dos.keys(keys);
    try {
        return velsko(n, total, pathbuf, userpr, &settings);
    } catch (const sim::SimExit& e) {
        return -e.code;
    }
}

class Velsko : public sim::SimTest {
protected:
    Velsko() : SimTest("CD") {}

    int run(const std::string& keys, const char* pattern = "*.*") { return runlist(dos, keys, pattern); }
    std::string title() { return dos.screen.row_text(1); }
    // The text of the five-column cell (row, column) of the list, without its mark.
    std::string cell(int row, int col) { return dos.screen.text(row + 1, (col - 1) * 16 + 2, 12); }
    bool highlighted(int row, int col) { return dos.screen.at(row + 1, (col - 1) * 16 + 2).attr == sim::sgr("7;46"); }
    char mark(int row, int col) { return static_cast<char>(dos.screen.at(row + 1, (col - 1) * 16 + 1).ch); }
    std::size_t count(const std::string& hay, const std::string& needle) {
        std::size_t k = 0;
        for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++k;
        return k;
    }
    // Files F001.TXT ... of 10 bytes each.
    void files(int n, const std::string& dir = "") {
        for (int i = 1; i <= n; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%03d.TXT", i);
            dos.make_file('C', dir + name, "0123456789");
        }
    }
};

TEST_F(Velsko, FirstScreen) {
    dos.make_file('C', "A.TXT", "x");
    dos.make_dir('C', "DOS");
    settings.showdir = 1;
    EXPECT_EQ(run("q"), 0);
    EXPECT_EQ(title(), " Velsko Ver1.40  <page 1/1>  C:\\*.*  2files. 'H'ELP " + std::string(28, ' '));
    EXPECT_EQ(cell(1, 1), "A.TXT       ");
    EXPECT_EQ(cell(1, 2), "DOS\\        ");
    EXPECT_TRUE(highlighted(1, 1));
    EXPECT_EQ(dos.screen.at(2, 18).attr, sim::sgr("33"));
    EXPECT_EQ(dos.screen.text(24, 1, 13), "AU圧縮 EX解凍");
    EXPECT_EQ(dos.screen.text(24, 74, 7), "LHA    ");
}

// Where the platform lifts the table's limit to a ceiling of its own, a
// directory past it lists up to the ceiling and says so on the bottom
// line, after the list is drawn, until the next key; the DOS message in
// the list's own rows is not written.
TEST_F(Velsko, ACeilingOfThePlatformIsSaidOnTheBottomLine) {
    dos.reach_value.entries = 30;
    files(40);
    dos.take_out();
    EXPECT_EQ(run(""), -4);
    EXPECT_NE(title().find(" 30files. "), std::string::npos) << title();
    EXPECT_EQ(dos.screen.row_text(24).find("ファイルがおおすぎますぅ  最初の 30 件だけを表示しています"), 0u)
        << dos.screen.row_text(24);
    EXPECT_EQ(dos.screen.text(24, 74, 3), "LHA");
    EXPECT_EQ(dos.take_out().find(sj("\r\nファイルがおおすぎますぅ\r\n")), std::string::npos);
    EXPECT_EQ(run("G"), -4);
    EXPECT_EQ(dos.screen.text(24, 1, 13), "AU圧縮 EX解凍");
    // Under the ceiling: no word of it.
    dos.reach_value.entries = 40;
    EXPECT_EQ(run(""), -4);
    EXPECT_EQ(dos.screen.text(24, 1, 13), "AU圧縮 EX解凍");
}

TEST_F(Velsko, QuitAtOnceAndLowerCaseKeys) {
    files(3);
    EXPECT_EQ(run("Qxyz"), 0);
    EXPECT_EQ(dos.keys_left(), 3u);
    EXPECT_EQ(run("\x0c" "w" "q"), 0);  // w is W: every file marked
    EXPECT_NE(title().find("      30(3)"), std::string::npos);
    EXPECT_EQ(run(""), -4);  // the break while a key is awaited
}

TEST_F(Velsko, SpaceAndTabMarkAndMove) {
    dos.make_file('C', "A.TXT", std::string(100, 'a'));
    dos.make_file('C', "B.TXT", std::string(250, 'b'));
    dos.make_dir('C', "DIR");
    settings.showdir = 1;
    // SPACE marks and moves right; on the directory it only moves (wrapping
    // from the last entry of the page to the first).
    EXPECT_EQ(run("   q"), 0);
    EXPECT_NE(title().find("     350(2)"), std::string::npos);
    EXPECT_EQ(mark(1, 1), '*');
    EXPECT_EQ(mark(1, 2), '*');
    EXPECT_EQ(mark(1, 3), ' ');
    EXPECT_TRUE(highlighted(1, 1));
    // TAB unmarks without moving.
    EXPECT_EQ(run("  \x13\tq"), 0);
    EXPECT_NE(title().find("     100(1)"), std::string::npos);
    EXPECT_TRUE(highlighted(1, 2));
    // TAB on a directory does nothing.
    EXPECT_EQ(run("\x13\tq"), 0);
    EXPECT_EQ(title().find("("), std::string::npos);
    EXPECT_TRUE(highlighted(1, 3));
    // One entry per row: SPACE moves down.
    settings.vertical = 1;
    EXPECT_EQ(run(" q"), 0);
    EXPECT_NE(title().find("     100(1)"), std::string::npos);
    EXPECT_EQ(dos.screen.at(3, 2).attr, sim::sgr("7;46"));
    EXPECT_EQ(dos.screen.at(2, 1).ch, '*');
}

// The file-work keys (the letters, and F5 to F8 as Getch gives them on
// DOS: "?", "@", "A", "B") do nothing of their own on DOS: the screen and the
// files are what the DOS keys make of them.
TEST_F(Velsko, FileWorkKeysAreNoneOnDos) {
    files(3);
    dos.make_dir('C', "SUB");
    settings.showdir = 1;
    EXPECT_EQ(run("q"), 0);
    const std::string before = dos.screen.dump();
    EXPECT_EQ(run("yYnNkKdDgGjJq"), 0);
    EXPECT_EQ(dos.screen.dump(), before);
    for (const char* n : {"F001.TXT", "F002.TXT", "F003.TXT", "SUB"})
        EXPECT_TRUE(std::filesystem::exists(dos.root('C') + "/" + n)) << n;
}

// Where the platform does file work, a directory is marked too, and W
// keeps it marked with the files and clears it with them.
TEST_F(Velsko, DirectoriesAreMarkedWhereThePlatformDoesFileWork) {
    files(2);
    dos.make_dir('C', "SUB");
    settings.showdir = 1;
    dos.reach_value.filework = true;
    EXPECT_EQ(run("\t\x04\t\x04\tq"), 0);
    EXPECT_NE(title().find("20+dir(3)"), std::string::npos) << title();
    EXPECT_EQ(mark(1, 3), '*');
    EXPECT_EQ(run("\t\x04\t\x04\twwq"), 0);
    EXPECT_EQ(title().find("("), std::string::npos) << title();
}

TEST_F(Velsko, TotalsVanishWhenTheLastMarkGoes) {
    files(2);
    EXPECT_EQ(run(" \x13 q"), 0);
    EXPECT_EQ(title(), " Velsko Ver1.40  <page 1/1>  C:\\*.*  2files. 'H'ELP " + std::string(28, ' '));
}

TEST_F(Velsko, MarkAll) {
    files(3);
    dos.make_dir('C', "SUB");
    settings.showdir = 1;
    // W marks the files only; the second W clears every mark.
    EXPECT_EQ(run("Wq"), 0);
    EXPECT_NE(title().find("      30(3)"), std::string::npos);
    EXPECT_EQ(mark(1, 4), ' ');
    EXPECT_EQ(allmarked, 1);
    EXPECT_EQ(run("WWq"), 0);
    EXPECT_EQ(title().find("("), std::string::npos);
    EXPECT_EQ(mark(1, 1), ' ');
    EXPECT_EQ(allmarked, 0);
    // Marks made by hand do not count: W marks all, the next W clears all.
    EXPECT_EQ(run("  Wq"), 0);
    EXPECT_NE(title().find("      30(3)"), std::string::npos);
    EXPECT_EQ(run("  WWq"), 0);
    EXPECT_EQ(title().find("("), std::string::npos);
    // A rebuild of the list forgets W: after V, W marks again.
    EXPECT_EQ(run("WVVWq"), 0);
    EXPECT_NE(title().find("("), std::string::npos);
}

TEST_F(Velsko, CursorKeysAndPages) {
    files(120);
    struct Case {
        std::string keys;
        int page, row, col;
    } cases[] = {
        {"\x0c", 1, 1, 2},
        {"\x04", 1, 1, 2},
        {"\x0a", 1, 2, 1},
        {"\x18", 1, 2, 1},
        {"\x08", 1, 22, 5},
        {"\x13", 1, 22, 5},
        {"\x0b", 1, 22, 1},
        {"\x05", 1, 22, 1},
        {std::string("\x00\x50", 2), 1, 2, 1},  // cursor down as DOS reads it
        {"\x0c\x0c\x06", 2, 1, 1},
        {"C", 2, 1, 1},
        {"CC", 2, 1, 1},         // on the last page: the first entry
        {"C\x0c\x0c" "C", 2, 1, 1},
        {"\x0c\x0c\x02", 1, 1, 3},  // on page 1: only redrawn
        {"\x0a\x0c" "CR", 1, 1, 1},  // back a page: the cursor keeps its cell
        {"C\x0c" "R", 1, 1, 2},
        {"Cx", 2, 1, 1},         // any other key: nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.keys + "q"), 0);
        std::string page = "<page " + std::to_string(c.page) + "/2>";
        EXPECT_NE(title().find(page), std::string::npos) << testing::PrintToString(c.keys);
        EXPECT_TRUE(highlighted(c.row, c.col)) << testing::PrintToString(c.keys);
    }
    // Page 2 holds ten entries, the rest blank.
    run("Cq");
    EXPECT_EQ(cell(1, 1), "F111.TXT    ");
    EXPECT_EQ(cell(2, 5), "F120.TXT    ");
    EXPECT_EQ(dos.screen.row_text(4), std::string(80, ' '));
}

TEST_F(Velsko, CursorKeyRedrawsTwoCellsOnly) {
    files(120);
    run("\x0c");  // ends by the break after the move
    std::string out = dos.take_out();
    std::size_t at = out.rfind("\x1b[2;1H");
    ASSERT_NE(at, std::string::npos);
    std::string tail = out.substr(at);
    EXPECT_EQ(count(tail, "H"), 2u + count(tail, "'H'"));
    EXPECT_EQ(tail.find("F003"), std::string::npos);
    EXPECT_EQ(tail.find("<page"), std::string::npos);
}

TEST_F(Velsko, FormatFlipsTheLayout) {
    files(30);
    EXPECT_EQ(run("\x0c\x0c" "Fq"), 0);
    EXPECT_EQ(settings.vertical, 1);
    EXPECT_EQ(dos.screen.text(2, 1, 18), " -rw---a F001.TXT ");
    EXPECT_EQ(dos.screen.at(2, 2).attr, sim::sgr("7;46"));
    EXPECT_NE(title().find("<page 1/2>"), std::string::npos);
    // Marks stay; F again returns to five columns.
    EXPECT_EQ(run(" FFq"), 0);
    EXPECT_EQ(settings.vertical, 1);
    settings.vertical = 0;
    EXPECT_EQ(run(" Fq"), 0);
    EXPECT_NE(title().find("      10(1)"), std::string::npos);
    EXPECT_EQ(dos.screen.at(2, 1).ch, '*');
}

TEST_F(Velsko, ShowDirectoriesWithV) {
    dos.make_file('C', "A.C");
    dos.make_file('C', "B.H");
    dos.make_dir('C', "SUB");
    EXPECT_EQ(run("Vq", "*.C"), 0);
    EXPECT_EQ(settings.showdir, 1);
    EXPECT_EQ(std::string(pathbuf), "*.*");
    EXPECT_NE(title().find("C:\\*.*  3files."), std::string::npos);
    EXPECT_EQ(cell(1, 3), "SUB\\        ");
    EXPECT_EQ(run("Vq"), 0);
    EXPECT_EQ(settings.showdir, 0);
    EXPECT_EQ(std::string(pathbuf), "*.*");
    EXPECT_NE(title().find("2files."), std::string::npos);
}

TEST_F(Velsko, WildcardPrompt) {
    dos.make_file('C', "A.C");
    dos.make_file('C', "B.C");
    dos.make_file('C', "X.H");
    dos.make_file('C', "DOS/CONFIG.SYS");
    dos.make_file('C', "DOS/IO.SYS");
    dos.make_file('C', "DOS/README");
    struct Case {
        std::string answer;
        std::string pattern, dir;
        int files;
    } cases[] = {
        {"*.C\r", "*.C", "C:\\", 2},
        {"\r", "*.*", "C:\\", 3},
        {"\x1b", "*.*", "C:\\", 3},
        {"\\DOS\\*.SYS\r", "*.SYS", "C:\\DOS\\", 2},
        {"*.ZZZ\r", "*.*", "C:\\", 3},  // nothing matches: every file
        {"dos\r", "*.*", "C:\\DOS\\", 3},
    };
    for (const Case& c : cases) {
        chgdir("C:\\");
        EXPECT_EQ(run(" L" + c.answer + "q", "*.C"), 0);
        std::string label = testing::PrintToString(c.answer);
        EXPECT_EQ(std::string(pathbuf), c.pattern) << label;
        EXPECT_NE(title().find(" " + c.dir + c.pattern + "  " + std::to_string(c.files) + "files."), std::string::npos)
            << label << title();
        EXPECT_EQ(title().find("("), std::string::npos) << label;  // marks dropped
        EXPECT_FALSE(dos.screen.cursor_visible()) << label;
        EXPECT_EQ(dos.screen.text(24, 1, 2), "AU") << label;
    }
    // The prompt, and the answer typed at column 12.
    chgdir("C:\\");
    EXPECT_EQ(run("L*.H"), -4);
    EXPECT_EQ(dos.screen.text(24, 1, 16), "WildCard : *.H  ");
    EXPECT_TRUE(dos.screen.cursor_visible());
}

// A key that cannot act says why on the bottom line where the platform
// says so, until the next key; on DOS it says nothing and the key line
// stays. A refused wildcard answer leaves the list and its marks alone.
TEST_F(Velsko, KeysThatCannotActSayWhy) {
    dos.make_file('C', "A.TXT", "x");
    dos.make_dir('C', "DOS");
    settings.showdir = 1;
    kindofsort = 1;  // A.TXT, then DOS
    const std::string right("\0\x4D", 2);
    struct Case {
        std::string keys;
        std::string says;
    } cases[] = {
        {"a", "nothing marked: SPACE or TAB marks a file, W marks them all"},
        {"u", "nothing marked:"},
        {"m", "nothing marked:"},
        {"z", "nothing marked:"},
        {"p", "nothing marked:"},
        {"e", "not an archive: A.TXT"},
        {right + "x", "not an archive: DOS"},
        {right + "\t", "directories are not marked: DOS"},
        {"\tL\\NOSUCH\\X\r", "no such directory: \\NOSUCH\\X"},
        {"\tLA.TXT\\*.*\r", "no such directory: A.TXT\\*.*"},
        {"\tLNOTHERE\r", "no such directory: NOTHERE"},
    };
    for (bool why : {false, true}) {
        dos.reach_value.saywhy = why;
        for (const Case& c : cases) {
            std::string label = testing::PrintToString(c.keys) + (why ? " saying why" : "");
            chgdir("C:\\");
            EXPECT_EQ(run(c.keys), -4) << label;
            std::string bottom = dos.screen.row_text(24);
            EXPECT_EQ(bottom.find(why ? c.says : "AU"), 0u) << label << bottom;
            EXPECT_EQ(dos.screen.text(24, 74, 3), "LHA") << label;
            if (why && c.keys[0] == '\t') {
                // Nothing changed: the directory, the pattern, the mark.
                EXPECT_NE(title().find("C:\\*.*  2files."), std::string::npos) << label << title();
                EXPECT_NE(title().find("(1)"), std::string::npos) << label << title();
            }
        }
    }
    // The next key brings the key line back.
    EXPECT_EQ(run("a" + right), -4);
    EXPECT_EQ(dos.screen.row_text(24).find("AU"), 0u) << dos.screen.row_text(24);
}

// RET on a directory that cannot be entered (here: gone since the list
// was read): the list is read again, and where the platform says why, a
// line says so.
TEST_F(Velsko, ADirectoryThatCannotBeEnteredSaysSo) {
    settings.showdir = 1;
    kindofsort = 1;  // A.TXT, then GONE
    for (bool why : {false, true}) {
        dos.make_file('C', "A.TXT", "x");
        dos.make_dir('C', "GONE");
        dos.reach_value.saywhy = why;
        chgdir("C:\\");
        std::strcpy(pathbuf, "*.*");
        uint32_t n = 0;
        uint64_t total = 0;
        ASSERT_EQ(path2f(&n, &total, pathbuf, &settings), 0);
        std::filesystem::remove(dos.root('C') + "/GONE");
        dos.keys(std::string("\0\x4D", 2) + "\r");
        UserCmds userpr{};
        allmarked = 0;
        int code = 0;
        try {
            code = velsko(n, total, pathbuf, userpr, &settings);
        } catch (const sim::SimExit& e) {
            code = -e.code;
        }
        EXPECT_EQ(code, -4) << why;
        std::string bottom = dos.screen.row_text(24);
        EXPECT_EQ(bottom.find(why ? "cannot open the directory: GONE" : "AU"), 0u) << bottom;
        EXPECT_EQ(dos.screen.text(24, 74, 3), "LHA");
        EXPECT_NE(title().find("C:\\*.*  1files."), std::string::npos) << title();
    }
}

TEST_F(Velsko, NothingLeftToListEndsTheLoop) {
    dos.make_file('C', "A.C");
    // Drive D: is an empty root: neither the answer nor the old pattern finds anything.
    EXPECT_EQ(run("LD:\\*.*\rq"), 1);
    EXPECT_EQ(dos.keys_left(), 1u);
}

// The shown directory removed from outside: the next rebuild moves to its
// nearest existing parent and says so on the bottom line; the list goes on.
TEST_F(Velsko, ADirectoryThatGoesAway) {
    dos.make_file('C', "A/KEEP.TXT");
    dos.make_file('C', "A/B/C/IN.TXT");
    chgdir("C:\\A\\B\\C");
    settings.showdir = 1;
    std::strcpy(pathbuf, "*.*");
    uint32_t n = 0;
    uint64_t total = 0;
    ASSERT_EQ(path2f(&n, &total, pathbuf, &settings), 0);
    std::filesystem::remove_all(dos.root('C') + "/A/B");
    UserCmds userpr{};
    dos.keys("V");
    try {
        velsko(n, total, pathbuf, userpr, &settings);
    } catch (const sim::SimExit& e) {
        EXPECT_EQ(e.code, 4);  // the keys ran out: the list was still there
    }
    EXPECT_NE(title().find(" C:\\A\\*.*  1files."), std::string::npos) << title();
    EXPECT_EQ(cell(1, 1), "KEEP.TXT    ");
    EXPECT_EQ(dos.screen.row_text(24).find("ディレクトリがなくなりました。ここに移りました"), 0u)
        << dos.screen.row_text(24);
    EXPECT_EQ(run("Gq"), 0);
    EXPECT_EQ(dos.screen.text(24, 1, 13), "AU圧縮 EX解凍");
}

// A lazy scan (the Linux host's) leaves sizes, dates and the read-only
// bit for after the first page: by the first key they are all in, the
// title as a full scan draws it, the one-per-row layout the same.
TEST_F(Velsko, ALazyScanEndsAsAFullOne) {
    files(30);
    dos.make_file('C', "RO.TXT", "readonly!");
    std::filesystem::permissions(dos.root('C') + "/RO.TXT", std::filesystem::perms::owner_read);
    std::ofstream(dos.root('C') + "/BIG.IMG", std::ios::binary).close();
    std::filesystem::resize_file(dos.root('C') + "/BIG.IMG", 123456789012ull);
    dos.make_dir('C', "SUB");
    settings.showdir = 1;
    kindofsort = 1;
    dos.reach_value.bigsizes = true;
    std::vector<std::string> shown[2];
    for (bool lazy : {false, true}) {
        dos.reach_value.lazystat = lazy;
        EXPECT_EQ(run("W"), -4);  // everything marked: the totals in the title
        shown[lazy].push_back(title());
        for (int i = 0; i < 33; ++i) {
            const FileEntry& e = filetable[static_cast<std::size_t>(i)];
            EXPECT_FALSE(e.pending) << e.name;
            shown[lazy].push_back(std::string(e.name) + " " + std::to_string(e.size) + " " + std::to_string(e.attr) +
                                  " " + std::to_string(e.date) + " " + std::to_string(e.time));
        }
        EXPECT_EQ(run("F"), -4);
        for (int r = 2; r <= 23; ++r) shown[lazy].push_back(dos.screen.row_text(r));
        settings.vertical = 0;
    }
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_NE(shown[1][0].find("123456789321(32)"), std::string::npos) << shown[1][0];
}

// Keys typed at once on a long lazy list: a cursor key is answered while
// sizes are still being read, and the marking after it waits for all of
// them: its totals are a full scan's.
TEST_F(Velsko, ACursorKeyGoesFirstAndAMarkAfterItWaitsForEverySize) {
    files(5000);
    dos.make_file('C', "ODD.TXT", std::string(777, 'x'));
    dos.reach_value.entries = 6000;
    std::vector<std::string> titles;
    for (bool lazy : {false, true}) {
        dos.reach_value.lazystat = lazy;
        EXPECT_EQ(run("\x18W"), -4);
        titles.push_back(title());
        for (std::size_t i = 0; i < 5001; ++i) EXPECT_FALSE(filetable[i].pending) << filetable[i].name;
    }
    EXPECT_EQ(titles[1], titles[0]);
    EXPECT_NE(titles[1].find("50777(5001)"), std::string::npos) << titles[1];
}

TEST_F(Velsko, StartUpRunsTheListAndEndsWithZero) {
    dos.make_file('C', "A.C");
    std::string prog = "C:\\VSK.EXE";
    char* argv[] = {&prog[0], nullptr};
    // Q: a normal end. A wildcard answer that finds nothing anywhere: the
    // message, and still code 0.
    dos.keys("q");
    EXPECT_EQ(vsk_main(1, argv), 0);
    EXPECT_NE(title().find("1files."), std::string::npos);
    EXPECT_EQ(dos.take_out().find(sj("ファイルがにゃい")), std::string::npos);
    reset_core();
    dos.keys("LD:\\*.*\r");
    EXPECT_EQ(vsk_main(1, argv), 0);
    std::string out = dos.take_out();
    EXPECT_NE(out.find(sj("\r\n\r\nファイルがにゃい")), std::string::npos);
    EXPECT_GT(out.find(sj("ファイルがにゃい")), out.find("WildCard : "));
    EXPECT_EQ(getdrive(), 2);  // quitproc: back on the start drive
}

TEST_F(Velsko, ArchiverCycle) {
    files(1);
    EXPECT_EQ(run("@@@@@q"), 0);
    EXPECT_EQ(settings.archiver, 0);
    std::string out = dos.take_out();
    std::string seen;
    const std::string at = "\x1b[24;74H\x1b[33m";
    for (std::size_t p = out.find(at); p != std::string::npos; p = out.find(at, p + 1))
        seen += out.substr(p + at.size(), out.find('\x1b', p + at.size()) - p - at.size()) + " ";
    EXPECT_EQ(seen, "LHA LHarc PKPAK PKZIP PAK LHA ");
    EXPECT_EQ(run("@q"), 0);
    EXPECT_EQ(dos.screen.text(24, 74, 7), "LHarc  ");
}

TEST_F(Velsko, ReturnEntersADirectory) {
    dos.make_file('C', "A.TXT");
    dos.make_file('C', "a long directory name/INSIDE.TXT", "12345");
    settings.showdir = 1;
    // The entry shows the cut name; the whole name is the one entered.
    EXPECT_EQ(run("\x0c\rq"), 0);
    // The directory is shortened so that the title keeps room for the mark totals.
    EXPECT_NE(title().find("C:\\...irectory name\\*.*  3files."), std::string::npos) << title();
    EXPECT_EQ(cell(1, 1), ".\\          ");
    EXPECT_EQ(cell(1, 2), "..\\         ");
    EXPECT_EQ(cell(1, 3), "INSIDE.TXT  ");
    EXPECT_TRUE(highlighted(1, 1));
    // RET on a file: nothing here.
    EXPECT_EQ(run("\x0c\x0c\rq"), 0);
    EXPECT_NE(title().find("3files."), std::string::npos);
    // Up again with "..", marks dropped.
    EXPECT_EQ(run("\x0c\x0c \x0c\rq"), 0);
    EXPECT_NE(title().find(" C:\\*.*  2files."), std::string::npos) << title();
    EXPECT_EQ(title().find("("), std::string::npos);
}

// Where the platform keeps the place (the Linux host), a list built again
// keeps the cursor on its entry, or on the nearest place when the entry is
// gone; going up through ".." puts it on the directory left. On DOS the
// cursor starts again on the first entry (the tests above).
TEST_F(Velsko, ThePlaceIsKeptWhereThePlatformKeepsIt) {
    dos.reach_value.keepplace = true;
    files(150);  // F001 .. F150 and SUB, sorted by name: two pages of 110
    dos.make_dir('C', "SUB");
    dos.make_file('C', "SUB/IN.TXT");
    kindofsort = 1;
    settings.showdir = 1;
    // Page 2, its third entry (F113), then F: one per row, on that
    // entry's page (6 of 22 rows each) and row.
    EXPECT_EQ(run("C\x0c\x0c" "F"), -4);
    EXPECT_NE(title().find("<page 6/7>"), std::string::npos) << title();
    EXPECT_EQ(dos.screen.text(4, 1, 20), " -rw---a F113.TXT   ");
    EXPECT_EQ(dos.screen.at(4, 2).attr, sim::sgr("7;46")) << dos.screen.row_text(4);
    settings.vertical = 0;
    // V hides the directories: the cursor was on SUB, the last entry; it
    // goes to the nearest place, the new last entry.
    EXPECT_EQ(run("C\x13V"), -4);
    EXPECT_NE(title().find("<page 2/2>"), std::string::npos) << title();
    EXPECT_TRUE(highlighted(8, 5)) << cell(8, 5);
    EXPECT_EQ(cell(8, 5), "F150.TXT    ");
    settings.showdir = 1;
    // Into SUB and up again through "..": the cursor on SUB.
    EXPECT_EQ(run("C\x13\r\x0c\r"), -4);
    EXPECT_NE(title().find(" C:\\*.*  151files."), std::string::npos) << title();
    EXPECT_NE(title().find("<page 2/2>"), std::string::npos) << title();
    EXPECT_TRUE(highlighted(9, 1)) << cell(9, 1);
    EXPECT_EQ(cell(9, 1), "SUB\\        ");
}

TEST_F(Velsko, RedrawAndTheKeyLine) {
    files(3);
    EXPECT_EQ(run("/q"), 0);
    std::string out = dos.take_out();
    EXPECT_EQ(count(out, "\x1b[24;1H\x1b[0m" + std::string(73, ' ')), 2u);  // start and /
    EXPECT_EQ(count(out, "\x1b[1;1H"), 2u);
}

TEST_F(Velsko, ResponseMessage) {
    dos.take_out();
    showresp("C:\\TMP\\VELSKO.0");
    std::string msg = sj("レスポンスファイル ") + "C:\\TMP\\VELSKO.0" + sj(" を出力しました");
    EXPECT_EQ(dos.take_out(), "\x1b[24;1H" + msg + std::string(73 - 19 - 15 - 15, ' '));
    // A long work directory: the message keeps to the 73 columns before
    // the archiver name, showing the drive, "..." and the file's own name,
    // and never runs onto a 25th line.
    std::string longdir = "C:\\TMP\\QA1\\HOME\\USER\\PROJECTS\\SOME-PROJECT-WITH-LONG-NAME\\SRC\\";
    showresp((longdir + "Velsko.0").c_str());
    std::string tail = "Velsko.0";
    std::string shown = "C:\\..." + longdir.substr(longdir.size() - (38 - 6 - tail.size())) + tail;
    EXPECT_EQ(dos.take_out(), "\x1b[24;1H" + sj("レスポンスファイル ") + shown + sj(" を出力しました") + " ");
    showresp(std::string(60, 'x').c_str());
    EXPECT_EQ(dos.take_out(), "\x1b[24;1H" + sj("レスポンスファイル ") + std::string(35, 'x') + "..." + sj(" を出力しました") + " ");
}

// The keys that hand work to the archivers and the browser.
class VelskoArchives : public sim::RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        kindofsort = 1;  // by name, whatever order the host lists
    }
    int run(const std::string& keys) { return runlist(dos, keys); }
    std::string title() { return dos.screen.row_text(1); }
    // A one-member LZH (level 0) and a one-member ZIP.
    static std::string lzh() {
        std::string rest = std::string("-lh0-") + arcbytes::le32(1) + arcbytes::le32(1) + arcbytes::le16(0) +
                           arcbytes::le16(0x21) + '\x20' + '\0' + '\x05' + "A.TXT" + arcbytes::le16(0);
        return arcbytes::checksummed(rest) + "a" + std::string(1, '\0');
    }
};

TEST_F(VelskoArchives, ExtractTheArchiveUnderTheCursor) {
    dos.make_file('C', "SRC.ZIP", arcbytes::zip({{"ONE.TXT", "1"}}));
    dos.make_file('C', "README.TXT", "x");
    // E on an archive: its archiver, no member names, then a rescan (the
    // marks are dropped).
    EXPECT_EQ(run(" EC:\\OUT\rkq"), 0);
    ASSERT_EQ(dos.seen.size(), 1u);
    EXPECT_EQ(dos.seen[0].program, "PKUNZIP");
    EXPECT_EQ(dos.seen[0].kinds, (std::vector<std::string>{"t:-n|", "n:SRC.ZIP|", "t:|", "n:C:\\OUT\\|", "t: |"}));
    EXPECT_EQ(title().find("("), std::string::npos);
    EXPECT_EQ(settings.archiver, 0);  // the directory list's own kind is kept
    // On a file that is no archive, or cancelled: nothing runs, the marks stay.
    dos.seen.clear();
    EXPECT_EQ(run(" \x13" "E\x0c" "X\x1bq"), 0);
    EXPECT_TRUE(dos.seen.empty());
    EXPECT_NE(title().find("(1)"), std::string::npos);
    EXPECT_EQ(dos.screen.text(24, 1, 2), "AU");
}

TEST_F(VelskoArchives, ExtractUsesTheWholeName) {
    std::string name = sj("とても長い名前のアーカイブ.lzh");
    dos.make_file('C', "とても長い名前のアーカイブ.lzh", lzh());
    EXPECT_EQ(run("XC:\\OUT\rkq"), 0);
    ASSERT_EQ(dos.seen.size(), 1u);
    EXPECT_EQ(dos.seen[0].kinds[2], "n:" + name + "|");
    EXPECT_EQ(dos.seen[0].args[0], "x");
}

TEST_F(VelskoArchives, PackKeys) {
    dos.make_file('C', "A.C", "aaa");
    dos.make_file('C', "B.C", "bb");
    // Without marks A, U, M and Z do nothing; T and B run.
    EXPECT_EQ(run("AUMZq"), 0);
    EXPECT_TRUE(dos.seen.empty());
    EXPECT_EQ(run("TNEW.LZH\rk" "BNEW.LZH\rkq"), 0);
    ASSERT_EQ(dos.seen.size(), 2u);
    EXPECT_EQ(dos.seen[0].args, (std::vector<std::string>{"m", "", "-r2x1a+", "NEW.LZH", ""}));
    EXPECT_EQ(dos.seen[1].args[0], "u");
    // Marked files: the response file holds them; the list is rescanned.
    dos.seen.clear();
    EXPECT_EQ(run("  zNEW.LZH\rkq"), 0);
    ASSERT_EQ(dos.seen.size(), 1u);
    EXPECT_EQ(dos.seen[0].args, (std::vector<std::string>{"u", "", "-z1a+", "NEW.LZH", "@C:\\TMP\\Velsko.0"}));
    EXPECT_EQ(dos.seen[0].resp, "A.C\r\nB.C\r\n");
    EXPECT_EQ(title().find("("), std::string::npos);
    // LHarc selected with @: "-o".
    dos.seen.clear();
    EXPECT_EQ(run("@ aX.LZH\rkq"), 0);
    ASSERT_EQ(dos.seen.size(), 1u);
    EXPECT_EQ(dos.seen[0].args[1], "-o");
    // A cancelled name: the bell, nothing run, still a rescan.
    dos.seen.clear();
    settings.archiver = 0;
    EXPECT_EQ(run(" A\rq"), 0);
    EXPECT_TRUE(dos.seen.empty());
    EXPECT_EQ(title().find("("), std::string::npos);
}

TEST_F(VelskoArchives, ResponseFileKey) {
    dos.make_file('C', "A.C", "aaa");
    dos.make_file('C', "a file with a long name.c", "bb");
    EXPECT_EQ(run("Pq"), 0);  // nothing marked: nothing
    EXPECT_FALSE(std::filesystem::exists(dos.root('C') + "/TMP/Velsko.0"));
    EXPECT_EQ(run("W" "P"), -4);
    EXPECT_EQ(dos.screen.row_text(24).find(u8"レスポンスファイル C:\\TMP\\Velsko.0 を出力しました"), 0u);
    std::ifstream f(dos.root('C') + "/TMP/Velsko.0", std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(body.find("a file with a long name.c\r\n"), std::string::npos);
    EXPECT_NE(body.find("A.C\r\n"), std::string::npos);
    EXPECT_EQ(run("WP\x0cq"), 0);  // the next key brings the key line back
    EXPECT_EQ(dos.screen.text(24, 1, 2), "AU");
}

TEST_F(VelskoArchives, ReturnOnAnArchiveBrowsesIt) {
    dos.make_file('C', "A.TXT", "x");
    dos.make_file('C', "SRC.ZIP", arcbytes::zip({{"DIR/ONE.TXT", "1"}, {"TWO.TXT", "22"}}));
    settings.archiver = 4;
    // RET: the browser with the archive's kind; L: back, the kind restored, rescanned.
    EXPECT_EQ(run("\x0c\r"), -4);
    EXPECT_EQ(dos.screen.text(24, 74, 5), "PKZIP");
    EXPECT_NE(title().find(" C:\\SRC.ZIP  <page 1/1>  2files."), std::string::npos) << title();
    settings.archiver = 4;
    EXPECT_EQ(run("\x0c\rlq"), 0);
    EXPECT_EQ(settings.archiver, 4);
    EXPECT_NE(title().find("C:\\*.*  2files."), std::string::npos);
    EXPECT_EQ(dos.screen.text(24, 74, 3), "PAK");
    // Q in the browser ends the list at once.
    EXPECT_EQ(run("\x0c\rq"), 0);
    EXPECT_EQ(dos.keys_left(), 0u);
}

// Where the platform keeps the place: after E and after leaving an
// archive the cursor is on that archive.
TEST_F(VelskoArchives, ThePlaceIsKeptAfterExtractingAndLeavingAnArchive) {
    dos.reach_value.keepplace = true;
    dos.make_file('C', "A.TXT", "x");
    dos.make_file('C', "B.TXT", "x");
    dos.make_file('C', "SRC.ZIP", arcbytes::zip({{"ONE.TXT", "1"}}));
    EXPECT_EQ(run("\x0c\x0c" "EC:\\OUT\rk"), -4);
    EXPECT_EQ(dos.seen.size(), 1u);
    EXPECT_EQ(dos.screen.at(2, 34).attr, sim::sgr("7;46")) << dos.screen.row_text(2);
    EXPECT_EQ(run("\x0c\x0c\rl"), -4);
    EXPECT_NE(title().find("C:\\*.*  3files."), std::string::npos) << title();
    EXPECT_EQ(dos.screen.at(2, 34).attr, sim::sgr("7;46")) << dos.screen.row_text(2);
}

TEST_F(VelskoArchives, ReturnOnACutNameOpensTheRightArchive) {
    std::string whole = "a long archive name.lzh";
    dos.make_file('C', whole, lzh());
    EXPECT_EQ(run("\r"), -4);
    EXPECT_NE(title().find(" C:\\a long archive name.lzh  <page 1/1>  1files."), std::string::npos) << title();
}

TEST_F(VelskoArchives, StartOnAnArchive) {
    dos.make_dir('C', "WORK");
    dos.make_file('C', "WORK/a long archive name.lzh", lzh());
    dos.make_file('C', "WORK/OTHER.TXT", "x");
    std::string prog = "C:\\VSK.EXE", arg = "C:\\WORK\\a long archive name.lzh", opt = "/AZ";
    char* argv[] = {&prog[0], &opt[0], &arg[0], nullptr};
    // Q in the browser: the end, code 0.
    dos.keys("q");
    EXPECT_EQ(vsk_main(3, argv), 0);
    EXPECT_EQ(dos.keys_left(), 0u);
    // L: the archive's directory with *.* and the archiver kind LHA.
    reset_core();
    arg = "C:\\WORK\\a long archive name.lzh";
    dos.keys("lq");
    EXPECT_EQ(vsk_main(3, argv), 0);
    EXPECT_NE(title().find("C:\\WORK\\*.*  2files."), std::string::npos) << title();
    EXPECT_EQ(dos.screen.text(24, 74, 3), "LHA");
    // A pattern with an archive's extension: nothing to browse, the directory list.
    reset_core();
    arg = "C:\\WORK\\*.LZH";
    dos.keys("q");
    EXPECT_EQ(vsk_main(3, argv), 0);
    EXPECT_NE(title().find("C:\\WORK\\*.*  2files."), std::string::npos) << title();
}

}  // namespace

namespace {

// The mouse: a click puts the cursor on the entry under it, the wheel
// moves it a row, across the pages, a double click opens the entry; a
// click where no entry is does nothing.
TEST_F(Velsko, TheMouseMovesTheCursorAndOpens) {
    files(120);
    dos.make_file('C', "SUB/IN.TXT", "x");
    settings.showdir = 1;
    kindofsort = 1;  // F001.TXT ... F120.TXT, then SUB
    using K = dos::MouseEvent;
    dos.mouse_keys(K::CLICK, 3, 20);  // list row 2, second cell
    EXPECT_EQ(run(""), -4);
    EXPECT_TRUE(highlighted(2, 2));
    EXPECT_EQ(cell(2, 2), "F007.TXT    ");
    dos.mouse_keys(K::CLICK, 3, 20);
    dos.mouse_keys(K::WHEELDOWN, 10, 10);
    dos.mouse_keys(K::WHEELDOWN, 10, 10);
    dos.mouse_keys(K::WHEELUP, 10, 10);
    EXPECT_EQ(run(""), -4);
    EXPECT_TRUE(highlighted(3, 2));
    EXPECT_FALSE(highlighted(2, 2));
    // Past the last row of page 1 onto page 2, and back.
    dos.mouse_keys(K::CLICK, 23, 2);  // row 22, the first cell: F106.TXT
    dos.mouse_keys(K::WHEELDOWN, 10, 10);
    EXPECT_EQ(run(""), -4);
    EXPECT_NE(title().find("<page 2/2>"), std::string::npos) << title();
    EXPECT_TRUE(highlighted(1, 1));
    EXPECT_EQ(cell(1, 1), "F111.TXT    ");
    // Nowhere: the title, the bottom line, a cell with no entry (page 2
    // holds 11).
    dos.keys(std::string("\0\x51", 2));  // PgDn
    dos.mouse_keys(K::CLICK, 1, 5);
    dos.mouse_keys(K::CLICK, 24, 5);
    dos.mouse_keys(K::CLICK, 10, 70);
    EXPECT_EQ(run(""), -4);
    EXPECT_TRUE(highlighted(1, 1));
    // The wheel stops at the last entry.
    dos.keys(std::string("\0\x51", 2));
    for (int i = 0; i < 4; ++i) dos.mouse_keys(K::WHEELDOWN, 10, 10);
    EXPECT_EQ(run(""), -4);
    EXPECT_TRUE(highlighted(3, 1));
    EXPECT_EQ(cell(3, 1), "SUB\\        ");
    // A double click opens: SUB, on page 2 at row 3, cell 1.
    dos.keys(std::string("\0\x51", 2));
    dos.mouse_keys(K::DOUBLE, 4, 2);
    EXPECT_EQ(run(""), -4);
    EXPECT_NE(title().find("C:\\SUB\\*.*"), std::string::npos) << title();
}

}  // namespace
