// The list at Linux scale, the real binary in a pseudo-terminal: more
// entries than the DOS file table held, in a directory and in a ZIP.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../core/archive_bytes.h"
#include "../support/runproc.h"
#include "../support/pty.h"

using e2e::PtyRun;
using e2e::slurp;
using e2e::TempDir;

namespace {

std::size_t lines(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// The response file the last P wrote in tmp/ (Velsko. and a number).
std::string respfile(const std::string& tmp) {
    for (auto& e : std::filesystem::directory_iterator(tmp))
        if (e.path().filename().string().rfind("Velsko.", 0) == 0) return slurp(e.path().string());
    return "";
}

struct Vsk {
    PtyRun run;
    Vsk(const std::string& dir, const std::vector<std::string>& args, const std::string& tmp, int rows = 24,
        int cols = 80, const std::string& exe = VSK_BIN)
        : run(argv(args, exe), dir, {"TMP=" + tmp, "TZ=UTC"}, rows, cols) {}
    static std::vector<std::string> argv(const std::vector<std::string>& args, const std::string& exe) {
        std::vector<std::string> v{exe};
        v.insert(v.end(), args.begin(), args.end());
        return v;
    }
    // A key, and time for the program to take it before the next.
    void key(const std::string& k) {
        run.send(k);
        run.pump(40);
    }
    bool text(const std::string& t) { return run.wait_text(t, 10000); }
};

// On a terminal wider than 80 columns the archiver name stands at the
// right end of the key line, the panels in the middle of the screen, and
// the one-entry rows give a long name the room the row has.
TEST(ScaleE2E, AWideTerminalIsUsedToItsEdges) {
    TempDir d;
    std::filesystem::create_directories(d.path + "/tmp");
    std::filesystem::create_directories(d.path + "/w");
    const std::string longname = std::string(90, 'n') + "_end.txt";
    d.file("w/" + longname, "x");
    d.file("w/a.zip", arcbytes::zip({{"INNER.TXT", "abc"}}));
    Vsk r(d.path + "/w", {}, d.path + "/tmp", 50, 200);
    ASSERT_TRUE(r.text("2files.")) << r.run.screen.dump();
    ASSERT_TRUE(r.run.wait_for([](const sim::VScreen& s) { return s.text(50, 194, 3) == "LHA"; })) << r.run.screen.row_text(50);
    EXPECT_EQ(r.run.screen.row_text(50).find(u8"AU圧縮"), 0u);
    // The help panel's frame: 42 columns and 19 rows in the middle of 200 x 50.
    r.key("h");
    ASSERT_TRUE(r.text(u8"機能一覧")) << r.run.screen.dump();
    EXPECT_EQ(r.run.screen.text(16, 80, 1), u8"┌") << r.run.screen.dump();
    EXPECT_EQ(r.run.screen.text(34, 118, 1), u8"┘") << r.run.screen.dump();
    EXPECT_NE(r.run.screen.row_text(17).find(u8"│ SPACE TAB: ファイルにマークをします │"), std::string::npos)
        << r.run.screen.row_text(17);
    r.key(" ");
    ASSERT_TRUE(r.run.wait_for([](const sim::VScreen& s) { return s.text(17, 82, 1) == u8"┌"; })) << r.run.screen.dump();
    r.key(" ");
    r.key(" ");  // the third page, of the file-work keys
    // One per row: the long name whole, where 80 columns cut it.
    r.key("f");
    ASSERT_TRUE(r.text(longname)) << r.run.screen.dump();
    // The archive list: its archiver at the right end too.
    r.key("f");
    ASSERT_TRUE(r.text("2files.")) << r.run.screen.dump();
    r.key("\r");  // on a.zip, the first entry
    ASSERT_TRUE(r.text("a.zip  <page")) << r.run.screen.dump();
    ASSERT_TRUE(r.run.wait_for([](const sim::VScreen& s) { return s.text(50, 194, 5) == "PKZIP"; }))
        << r.run.screen.row_text(50);
    r.key("q");
    EXPECT_EQ(r.run.wait_exit(10000), 0);
}

// Every entry of a directory of 5000 files is listed and reachable by
// paging; mark-all then P writes a response file of 5000 lines.
TEST(ScaleE2E, DirectoryOf5000FilesIsListedWhole) {
    TempDir d;
    std::filesystem::create_directories(d.path + "/many");
    std::filesystem::create_directories(d.path + "/tmp");
    for (int i = 0; i < 5000; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "many/f%04d", i);
        d.file(n, "ab");
    }
    Vsk r(d.path + "/many", {}, d.path + "/tmp");
    ASSERT_TRUE(r.text("5000files.")) << r.run.screen.dump();
    ASSERT_TRUE(r.text("<page 1/46>")) << r.run.screen.dump();
    for (int page = 2; page <= 46; ++page) {
        r.key("C");
        ASSERT_TRUE(r.text("<page " + std::to_string(page) + "/46>")) << r.run.screen.dump();
    }
    EXPECT_TRUE(r.text("f4999")) << r.run.screen.dump();
    r.key("W");
    ASSERT_TRUE(r.text("10000(5000)")) << r.run.screen.dump();
    r.key("P");
    ASSERT_TRUE(r.text(u8"を出力しました")) << r.run.screen.dump();
    std::string resp = respfile(d.path + "/tmp");
    EXPECT_FALSE(resp.empty()) << r.run.screen.row_text(24);
    EXPECT_EQ(lines(resp), 5000u);
    EXPECT_NE(resp.find("f4999\r\n"), std::string::npos);
    r.key("q");
    EXPECT_EQ(r.run.wait_exit(10000), 0);
}

// A ZIP of 5000 members: every member listed, the last one on the last page.
TEST(ScaleE2E, ZipOf5000MembersIsListedWhole) {
    TempDir d;
    std::filesystem::create_directories(d.path + "/tmp");
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < 5000; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "M%04d.TXT", i);
        members.push_back({n, "x"});
    }
    d.file("BIG.ZIP", arcbytes::zip(members));
    Vsk r(d.path, {"BIG.ZIP"}, d.path + "/tmp");
    ASSERT_TRUE(r.text("5000files.")) << r.run.screen.dump();
    r.key("R");
    for (int page = 2; page <= 46; ++page) {
        r.key("C");
        ASSERT_TRUE(r.text("<page " + std::to_string(page) + "/46>")) << r.run.screen.dump();
    }
    EXPECT_TRUE(r.text("M4999.TXT")) << r.run.screen.dump();
    EXPECT_EQ(r.run.raw.find(u8"ファイルがおおすぎますぅ"), std::string::npos);
    r.key("q");
    EXPECT_EQ(r.run.wait_exit(10000), 0);
}

std::string le64(uint64_t v) {
    return arcbytes::le32(static_cast<uint32_t>(v)) + arcbytes::le32(static_cast<uint32_t>(v >> 32));
}

// A ZIP64 archive of 8 GiB, sparse: a small member, then one stored
// member of 8 GiB (a hole), the central directory past 8 GiB, the ZIP64
// end record and its locator.
void bigzip(const std::string& path) {
    using namespace arcbytes;
    const uint64_t BIG = 8ull << 30;
    std::string small = ziplocal("small.txt", "hello");
    std::string bighead = std::string("PK\3\4") + le16(45) + le16(0) + le16(0) + le16(TIME) + le16(DATE) + le32(0) +
                          le32(0xFFFFFFFFu) + le32(0xFFFFFFFFu) + le16(7) + le16(20) + "big.bin" + le16(1) + le16(16) +
                          le64(BIG) + le64(BIG);
    uint64_t cdat = small.size() + bighead.size() + BIG;
    std::string central = zipcentral("small.txt", 5) +
                          zipcentral("big.bin", 0xFFFFFFFFu, 0x20, static_cast<uint32_t>(small.size()),
                                     le16(1) + le16(16) + le64(BIG) + le64(BIG));
    std::string rec = std::string("PK\6\6") + le64(44) + le16(45) + le16(45) + le32(0) + le32(0) + le64(2) + le64(2) +
                      le64(central.size()) + le64(cdat);
    std::string loc = std::string("PK\6\7") + le32(0) + le64(cdat + central.size()) + le32(1);
    std::ofstream f(path, std::ios::binary);
    f << small << bighead;
    f.seekp(static_cast<std::streamoff>(cdat));
    f << central << rec << loc << zipend(0xFFFF, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

// An 8 GiB ZIP64 archive lists its members with their true sizes, from
// its end, without reading the hole in between; a 5 GiB file and the
// 8 GiB member show in the one-per-row layout in its columns.
TEST(ScaleE2E, SizesPast32Bits) {
    TempDir d;
    std::filesystem::create_directories(d.path + "/tmp");
    bigzip(d.path + "/BIG.ZIP");
    runproc::Proc p = runproc::run({VSK_BUILD_DIR "/src/vskls/vskls", "BIG.ZIP"}, d.path);
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(p.out,
              "\tsmall.txt\t5\t1990-06-15 12:34:44\t20\tsmall.txt\n"
              "\tbig.bin\t8589934592\t1990-06-15 12:34:44\t20\tbig.bin\n");
    struct rusage ru;
    getrusage(RUSAGE_CHILDREN, &ru);
    EXPECT_LT(ru.ru_maxrss, 64 * 1024) << "KiB";

    Vsk r(d.path, {"/L", "BIG.ZIP"}, d.path + "/tmp");
    ASSERT_TRUE(r.text("2files.")) << r.run.screen.dump();
    EXPECT_TRUE(r.text("big.bin")) << r.run.screen.dump();
    EXPECT_NE(r.run.screen.row_text(3).find("8388608K 1990/06/15"), std::string::npos) << r.run.screen.dump();
    r.key("q");
    EXPECT_EQ(r.run.wait_exit(10000), 0);

    std::filesystem::create_directories(d.path + "/img");
    d.file("img/huge.img");
    d.file("img/mid.img");
    std::filesystem::resize_file(d.path + "/img/huge.img", 5ull << 30);  // sparse
    std::filesystem::resize_file(d.path + "/img/mid.img", 150000000);
    Vsk l(d.path + "/img", {"/L"}, d.path + "/tmp");
    ASSERT_TRUE(l.text("2files.")) << l.run.screen.dump();
    ASSERT_TRUE(l.text("5242880K")) << l.run.screen.dump();
    EXPECT_TRUE(l.text("  146484K")) << l.run.screen.dump();
    l.key("W");
    EXPECT_TRUE(l.text("5518709120(2)")) << l.run.screen.dump();
    l.key("q");
    EXPECT_EQ(l.run.wait_exit(10000), 0);
}

// The list takes the terminal's size: the key line on its last row, the
// five columns sharing its width, whole names in the room that gives; a
// resize lays the list out again. At 80 columns DOS names stand where
// they always stood.
TEST(ScaleE2E, TheWholeTerminalAndWholeNames) {
    TempDir d;
    std::filesystem::create_directories(d.path + "/tmp");
    std::filesystem::create_directories(d.path + "/names");
    d.file("names/My Notes with a long name.txt", "x");
    d.file("names/SHORT.TXT", "x");
    Vsk r(d.path + "/names", {}, d.path + "/tmp", 40, 120);
    ASSERT_TRUE(r.text("2files.")) << r.run.screen.dump();
    // Cells of 120 / 5 = 24 columns: names of up to 20 whole, a longer one
    // cut in the middle.
    EXPECT_EQ(r.run.screen.text(2, 2, 20), "My Notes~ng name.txt") << r.run.screen.dump();
    EXPECT_EQ(r.run.screen.text(2, 26, 9), "SHORT.TXT") << r.run.screen.dump();
    EXPECT_EQ(r.run.screen.row_text(40).find(u8"AU圧縮"), 0u) << r.run.screen.dump();
    // One per row: the whole name, the size and date after it.
    r.key("F");
    ASSERT_TRUE(r.text("My Notes with a long name.txt")) << r.run.screen.dump();
    EXPECT_NE(r.run.screen.row_text(2).find(" My Notes with a long name.txt       1 "), std::string::npos)
        << r.run.screen.dump();
    // 100 x 24: cells of 20 columns, the key line on row 24.
    r.key("F");
    r.run.resize(24, 100);
    ASSERT_TRUE(r.run.wait_for([](const sim::VScreen& s) { return s.row_text(24).find(u8"AU圧縮") == 0; }))
        << r.run.screen.dump();
    EXPECT_EQ(r.run.screen.text(2, 2, 16), "My Not~ name.txt") << r.run.screen.dump();
    EXPECT_EQ(r.run.screen.text(2, 22, 9), "SHORT.TXT") << r.run.screen.dump();
    // 80 x 24: DOS's 12 columns.
    r.run.resize(24, 80);
    ASSERT_TRUE(r.run.wait_for([](const sim::VScreen& s) { return s.text(2, 2, 12) == "My N~ame.txt"; }))
        << r.run.screen.dump();
    EXPECT_EQ(r.run.screen.text(2, 18, 9), "SHORT.TXT") << r.run.screen.dump();
    r.key("q");
    EXPECT_EQ(r.run.wait_exit(10000), 0);

    // Two members whose stored paths differ deep down look different: the
    // path column takes the row's room (42 columns at 80), the end of a
    // longer path kept.
    d.file("deep.zip", arcbytes::zip({{"Documents/Projects/2023/Quarterly/Report/final.txt", "a"},
                                      {"Documents/Projects/2024/Quarterly/Report/final.txt", "b"}}));
    Vsk z(d.path, {"/L", "deep.zip"}, d.path + "/tmp");
    ASSERT_TRUE(z.text("2files.")) << z.run.screen.dump();
    EXPECT_NE(z.run.screen.row_text(2).find("~/Projects/2023/Quarterly/Report/final.txt"), std::string::npos)
        << z.run.screen.dump();
    EXPECT_NE(z.run.screen.row_text(3).find("~/Projects/2024/Quarterly/Report/final.txt"), std::string::npos)
        << z.run.screen.dump();
    z.run.resize(24, 120);
    ASSERT_TRUE(z.text("Documents/Projects/2024/Quarterly/Report/final.txt")) << z.run.screen.dump();
    z.key("q");
    EXPECT_EQ(z.run.wait_exit(10000), 0);
}

// BTMLINE still sets the key line's row where the terminal has that row;
// a terminal of fewer rows gets the bottom line on its last row, and a
// line that says so.
TEST(ScaleE2E, BtmlineWinsOverTheTerminal) {
    TempDir d;
    std::filesystem::create_directories(d.path + "/tmp");
    std::filesystem::create_directories(d.path + "/bin");
    const std::string exe = d.path + "/bin/vsk";
    std::filesystem::copy_file(VSK_BIN, exe);
    d.file("bin/vsk.cfg", "BTMLINE=40\n");
    d.file("A.TXT", "x");
    Vsk r(d.path, {}, d.path + "/tmp", 24, 80, exe);
    ASSERT_TRUE(r.text("BTMLINE=40: the terminal has 24 rows, the bottom line is row 24")) << r.run.screen.dump();
    EXPECT_EQ(r.run.screen.row_text(24).find("BTMLINE=40"), 0u) << r.run.screen.dump();
    EXPECT_NE(r.run.screen.row_text(2).find("A.TXT"), std::string::npos) << r.run.screen.dump();
    r.key("\x1b[B");  // any key: the key line again
    ASSERT_TRUE(r.run.wait_for([](const sim::VScreen& s) { return s.row_text(24).find(u8"AU圧縮") == 0; }))
        << r.run.screen.dump();
    r.run.resize(40, 100);
    ASSERT_TRUE(r.run.wait_for([](const sim::VScreen& s) { return s.row_text(40).find(u8"AU圧縮") == 0; }))
        << r.run.screen.dump();
    r.run.resize(50, 100);
    r.run.pump(300);
    ASSERT_TRUE(r.run.wait_for([](const sim::VScreen& s) { return s.row_text(40).find(u8"AU圧縮") == 0; }))
        << r.run.screen.dump();
    r.key("q");
    EXPECT_EQ(r.run.wait_exit(10000), 0);
}

// The place is kept: after leaving an archive, after E on it, after F,
// and after going up through "..\\".
TEST(ScaleE2E, ThePlaceIsKept) {
    if (access(VSK_BUILD_DIR "/adapters/PKUNZIP", X_OK) != 0) GTEST_SKIP() << "no adapters";
    TempDir d;
    std::filesystem::create_directories(d.path + "/tmp");
    std::filesystem::create_directories(d.path + "/list/sub");
    for (const char* n : {"list/a.txt", "list/b.txt", "list/sub/in.txt"}) d.file(n, "x");
    d.file("list/c.zip", arcbytes::zip({{"one.txt", "1"}}));
    // With directories: .\ ..\ a.txt b.txt c.zip / sub\ (by name).
    Vsk r(d.path + "/list", {"/V", "/N"}, d.path + "/tmp");
    auto at = [&r](int row, int col) {
        return r.run.wait_for(
            [=](const sim::VScreen& s) { return s.at(row + 1, (col - 1) * 16 + 2).attr == sim::sgr("7;46"); });
    };
    ASSERT_TRUE(r.text("6files.")) << r.run.screen.dump();
    for (int i = 0; i < 4; ++i) r.key("\x1b[C");
    ASSERT_TRUE(at(1, 5)) << r.run.screen.dump();
    r.key("\r");
    ASSERT_TRUE(r.text("c.zip  <page")) << r.run.screen.dump();
    r.key("l");
    ASSERT_TRUE(r.text("6files.")) << r.run.screen.dump();
    EXPECT_TRUE(at(1, 5)) << r.run.screen.dump();
    r.key("e");
    ASSERT_TRUE(r.text(u8"出力先")) << r.run.screen.dump();
    r.key(d.path + "/out\r");
    ASSERT_TRUE(r.text("please hit any key")) << r.run.screen.dump();
    r.key("k");
    ASSERT_TRUE(r.text("6files.")) << r.run.screen.dump();
    EXPECT_TRUE(at(1, 5)) << r.run.screen.dump();
    // F and F again: one per row on row 5, then back on its cell.
    r.key("f");
    ASSERT_TRUE(r.run.wait_for(
        [](const sim::VScreen& s) { return s.at(6, 2).attr == sim::sgr("7;46") && s.text(6, 13, 5) == "c.zip"; }))
        << r.run.screen.dump();
    r.key("f");
    EXPECT_TRUE(at(1, 5)) << r.run.screen.dump();
    // Into sub\ and up through ..\: the cursor on sub\.
    r.key("\x1b[C");
    ASSERT_TRUE(at(2, 1)) << r.run.screen.dump();
    r.key("\r");
    ASSERT_TRUE(r.text("in.txt")) << r.run.screen.dump();
    r.key("\x1b[C");
    ASSERT_TRUE(at(1, 2)) << r.run.screen.dump();
    r.key("\r");
    ASSERT_TRUE(r.text("6files.")) << r.run.screen.dump();
    EXPECT_TRUE(at(2, 1)) << r.run.screen.dump();
    r.key("q");
    EXPECT_EQ(r.run.wait_exit(10000), 0);
}

// The shown directory removed from outside: V moves to the nearest
// existing parent, says so, and Velsko goes on.
TEST(ScaleE2E, ADirectoryThatGoesAway) {
    TempDir d;
    std::filesystem::create_directories(d.path + "/tmp");
    std::filesystem::create_directories(d.path + "/top/gone/deeper");
    d.file("top/kept.txt", "x");
    Vsk r(d.path + "/top/gone/deeper", {}, d.path + "/tmp");
    ASSERT_TRUE(r.text("deeper")) << r.run.screen.dump();
    std::filesystem::remove_all(d.path + "/top/gone");
    r.key("v");
    ASSERT_TRUE(r.text(u8"ディレクトリがなくなりました")) << r.run.screen.dump();
    EXPECT_TRUE(r.text("kept.txt")) << r.run.screen.dump();
    EXPECT_NE(r.run.screen.row_text(1).find("top\\*.*"), std::string::npos) << r.run.screen.dump();
    r.key("l");
    ASSERT_TRUE(r.text("WildCard")) << r.run.screen.dump();
    r.key("\r");
    r.key("q");
    EXPECT_EQ(r.run.wait_exit(10000), 0);
}

// A pattern on the command line, also one ending in an archive extension.
TEST(ScaleE2E, PatternsWithAnArchiveExtension) {
    TempDir d;
    std::filesystem::create_directories(d.path + "/tmp");
    for (const char* n : {"arc/a.lzh", "arc/b.lzh", "arc/c.zip", "arc/d.txt"}) d.file(n, std::string(1, '\0'));
    Vsk r(d.path + "/arc", {"*.lzh"}, d.path + "/tmp");
    ASSERT_TRUE(r.text("2files.")) << r.run.screen.dump();
    EXPECT_NE(r.run.screen.row_text(1).find("*.lzh"), std::string::npos) << r.run.screen.dump();
    r.key("q");
    EXPECT_EQ(r.run.wait_exit(10000), 0);
    Vsk z(d.path, {d.path + "/arc/*.zip"}, d.path + "/tmp");
    ASSERT_TRUE(z.text("1files.")) << z.run.screen.dump();
    EXPECT_TRUE(z.text("c.zip")) << z.run.screen.dump();
    z.key("q");
    EXPECT_EQ(z.run.wait_exit(10000), 0);
}

// A resize while a prompt or a panel waits is no key: the prompt takes
// its line, the panel stays until a key, and then the list is laid out
// for the new size.
TEST(ScaleE2E, AResizeWaitsForTheList) {
    TempDir d;
    std::filesystem::create_directories(d.path + "/tmp");
    d.file("list/a.txt", "x");
    d.file("list/b.c", "x");
    Vsk r(d.path + "/list", {}, d.path + "/tmp");
    ASSERT_TRUE(r.text("2files.")) << r.run.screen.dump();
    r.key("l");
    ASSERT_TRUE(r.text("WildCard")) << r.run.screen.dump();
    r.run.resize(30, 100);
    r.run.pump(200);
    r.key("*.c\r");
    ASSERT_TRUE(r.text("1files.")) << r.run.screen.dump();
    ASSERT_TRUE(r.run.wait_for([](const sim::VScreen& s) { return s.row_text(30).find(u8"AU圧縮") == 0; }))
        << r.run.screen.dump();
    r.key("h");
    ASSERT_TRUE(r.text("hit any key")) << r.run.screen.dump();
    r.run.resize(40, 120);
    r.run.pump(300);
    EXPECT_TRUE(r.text("hit any key")) << r.run.screen.dump();
    r.key("x");
    r.key("x");
    r.key("x");  // the third page, of the file-work keys
    ASSERT_TRUE(r.run.wait_for([](const sim::VScreen& s) {
        return s.row_text(40).find(u8"AU圧縮") == 0 && s.row_text(5).find("hit any key") == std::string::npos;
    })) << r.run.screen.dump();
    r.key("q");
    EXPECT_EQ(r.run.wait_exit(10000), 0);
}

}  // namespace
