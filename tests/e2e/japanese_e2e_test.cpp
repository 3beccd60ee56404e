// Japanese texts and names in the real binary, in a pseudo-terminal:
// Shift_JIS members and files viewed and edited as UTF-8 and stored back
// as they were, edits stored back under their own stored path, and host
// names that are Shift_JIS bytes. The pager and the editor are scripts
// that record what they get; the archives are made and read back with the
// Debian tools.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/pty.h"
#include "scene.h"

using e2e::PtyRun;
using e2e::Scene;
using e2e::TempDir;
using e2e::adapters;
using e2e::exists;
using e2e::key_until_file;
using e2e::names;
using e2e::slurp;
using e2e::wait_file;

namespace {

// 日本語のテキスト in CP932, and in UTF-8.
const std::string JP = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67";
const std::string JP8 = "日本語のテキスト";
const std::string README = JP + "\r\n" + JP + "\r\n";


// RET on a Shift_JIS member, and on such a file in the directory list:
// the user's own PAGER gets the file as it is, or with VSKVIEWCONV=1 its
// UTF-8 view; neither is changed.
TEST(JapaneseE2E, AUsersPagerGetsTheConvertedViewOnlyWhenAsked) {
    NEED_TOOLS();
    for (bool conv : {false, true}) {
        SCOPED_TRACE(conv);
        Scene s;
        s.file("src/README.TXT", README);
        s.file("src/B.TXT", "other\n");
        s.archive("lzh", "V.LZH", {"README.TXT", "B.TXT"});
        s.file("cwd/NOTES.TXT", README);
        if (conv) s.cfg({"VSKVIEWCONV=1"});
        std::string archive = slurp(s.cwd + "/V.LZH");
        std::string shown = conv ? JP8 + "\n" + JP8 + "\n" : README;
        PtyRun run({s.app + "/vsk", "V.LZH"}, s.cwd, s.env());
        ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
        run.send("\r");
        ASSERT_TRUE(wait_file(run, s.out + "/pagerbytes")) << run.screen.dump();
        EXPECT_EQ(slurp(s.out + "/pagerbytes"), shown);
        // The work file goes once the pager has ended.
        EXPECT_TRUE(run.wait_for([&](const sim::VScreen&) { return e2e::files_under(s.tmp).empty(); }));
        ASSERT_TRUE(run.wait_text("B.TXT"));
        run.pump(300);
        run.send("q");
        EXPECT_EQ(run.wait_exit(), 0);
        // The directory list named on one file: the cursor is on it.
        std::filesystem::remove(s.out + "/pagerbytes");
        PtyRun list({s.app + "/vsk", "NOTES.TXT"}, s.cwd, s.env());
        ASSERT_TRUE(list.wait_text("NOTES.TXT")) << list.screen.dump();
        list.send("\r");
        ASSERT_TRUE(wait_file(list, s.out + "/pagerbytes")) << list.screen.dump();
        EXPECT_EQ(slurp(s.out + "/pagerbytes"), shown);
        list.pump(300);
        list.send("q");
        EXPECT_EQ(list.wait_exit(), 0);
        EXPECT_EQ(slurp(s.cwd + "/NOTES.TXT"), README);
        EXPECT_TRUE(slurp(s.cwd + "/V.LZH") == archive);
        EXPECT_TRUE(names(s.tmp).empty());
    }
}

// T on a Shift_JIS member, in a subdirectory where the archive keeps
// directories: the editor gets UTF-8 with LF, the member goes back as
// CP932 with CR LF under its own path, in its place, the other members as
// they were.
TEST(JapaneseE2E, AShiftJisMemberIsEditedAsUtf8AndStoredBackInPlace) {
    NEED_TOOLS();
    for (const char* kind : {"lzh", "zip", "arc"}) {
        SCOPED_TRACE(kind);
        Scene s;
        bool arc = kind == std::string("arc");
        std::string path = arc ? "README.TXT" : "doc/README.TXT";
        std::string name = std::string("E.") + (arc ? "ARC" : kind == std::string("lzh") ? "LZH" : "ZIP");
        s.file("src/S.TXT", "first\r\n");
        s.file("src/" + path, README);
        s.file("src/Z.TXT", JP + "\r\n");
        s.archive(kind, name, {path, "S.TXT", "Z.TXT"});
        s.editor("printf '追加\\n' >> \"$1\"");
        PtyRun run({s.app + "/vsk", "/F", name}, s.cwd, s.env());
        ASSERT_TRUE(run.wait_text("Z.TXT")) << run.screen.dump();
        // The cursor is on the first member, the one edited.
        run.send("t");
        ASSERT_TRUE(wait_file(run, s.out + "/edited")) << run.screen.dump();
        EXPECT_EQ(slurp(s.out + "/editorbytes"), JP8 + "\n" + JP8 + "\n");
        run.pump(500);
        ASSERT_TRUE(run.wait_text("Z.TXT")) << run.screen.dump();
        EXPECT_EQ(run.screen.row_text(24).find("please hit any key"), std::string::npos);
        run.send("q");
        EXPECT_EQ(run.wait_exit(), 0);
        EXPECT_EQ(s.extracted(kind, name, path), README + "\x92\xC7\x89\xC1\r\n");
        EXPECT_EQ(s.extracted(kind, name, "S.TXT"), "first\r\n");
        EXPECT_EQ(s.extracted(kind, name, "Z.TXT"), JP + "\r\n");
        std::size_t files = 0;
        for (const auto& d : std::filesystem::recursive_directory_iterator(s.t.path + "/x")) files += d.is_regular_file();
        EXPECT_EQ(files, 3u);  // no second member at the root
        EXPECT_TRUE(names(s.tmp).empty());
    }
}

// An edit adding a character CP932 lacks is kept and said until a key; an
// edit that changes nothing changes no member.
TEST(JapaneseE2E, AnEditShiftJisCannotHoldIsKeptAndAnUnchangedOneStoresNothing) {
    NEED_TOOLS();
    Scene s;
    s.file("src/doc/README.TXT", README);
    s.file("src/B.TXT", "other\n");
    s.archive("lzh", "K.LZH", {"doc/README.TXT", "B.TXT"});
    std::string archive = slurp(s.cwd + "/K.LZH");
    s.editor("if [ ! -e " + s.out + "/smiled ]; then printf '\\360\\237\\230\\200\\n' >> \"$1\"; touch " + s.out +
             "/smiled; fi");
    PtyRun run({s.app + "/vsk", "K.LZH"}, s.cwd, s.env());
    ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
    run.send("t");
    ASSERT_TRUE(run.wait_text("please hit any key")) << run.screen.dump();
    std::string screen = run.screen.dump();
    EXPECT_NE(screen.find("Shift_JIS cannot hold U+1F600 on line 3"), std::string::npos) << screen;
    EXPECT_NE(screen.find("README.TXT"), std::string::npos) << screen;
    EXPECT_EQ(slurp(s.tmp + "/README.TXT"), JP8 + "\n" + JP8 + "\n\xF0\x9F\x98\x80\n");
    EXPECT_TRUE(slurp(s.cwd + "/K.LZH") == archive);
    run.send("k");
    ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
    // The kept edit is out of the way now; an edit that changes nothing.
    std::filesystem::rename(s.tmp + "/README.TXT", s.out + "/kept");
    std::filesystem::remove(s.out + "/edited");
    run.send("t");
    ASSERT_TRUE(wait_file(run, s.out + "/edited")) << run.screen.dump();
    run.pump(500);
    ASSERT_TRUE(run.wait_text("B.TXT")) << run.screen.dump();
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_TRUE(slurp(s.cwd + "/K.LZH") == archive);
    EXPECT_TRUE(names(s.tmp).empty());
}

// A file whose name on disk is Shift_JIS bytes (日本語.txt written by a
// tool that did not convert): listed as its text, packed under its own
// bytes, and left as it is when the member is extracted beside it (E
// writes the member under its UTF-8 name).
TEST(JapaneseE2E, AShiftJisNamedFileIsShownPackedAndLeftAsItIs) {
    NEED_TOOLS();
    Scene s;
    const std::string raw = "\x93\xFA\x96\x7B\x8C\xEA.txt";
    s.file("cwd/" + raw, README);
    PtyRun run({s.app + "/vsk"}, s.cwd, s.env());
    ASSERT_TRUE(run.wait_text("日本語.txt")) << run.screen.dump();
    for (const char* k : {"W", "a"}) {
        run.send(k);
        run.pump(150);
    }
    ASSERT_TRUE(run.wait_text("冷凍アーカイブ名")) << run.screen.dump();
    run.send("P.LZH\r");
    ASSERT_TRUE(run.wait_text("please hit any key")) << run.screen.dump();
    run.send("k");
    // The list read again, the new archive in it.
    ASSERT_TRUE(run.wait_for([](const sim::VScreen& v) { return v.row_text(2).find("P.LZH") != std::string::npos; }))
        << run.screen.dump();
    run.pump(200);
    run.send("q");
    EXPECT_EQ(run.wait_exit(), 0);
    // The header holds the name's own bytes.
    std::string lzh = slurp(s.cwd + "/P.LZH");
    EXPECT_NE(lzh.find(raw), std::string::npos);
    EXPECT_EQ(lzh.find("日本語"), std::string::npos);
    // E on the member, into the same directory.
    PtyRun browse({s.app + "/vsk", "P.LZH"}, s.cwd, s.env());
    ASSERT_TRUE(browse.wait_text("日本語.txt")) << browse.screen.dump();
    browse.send("e");
    ASSERT_TRUE(browse.wait_text("出力先ディレクトリ")) << browse.screen.dump();
    browse.send(s.cwd + "\r");
    ASSERT_TRUE(browse.wait_text("please hit any key")) << browse.screen.dump();
    browse.send("k");
    ASSERT_TRUE(browse.wait_for([](const sim::VScreen& v) { return v.row_text(24).find("EX") == 0; }))
        << browse.screen.dump();
    browse.pump(200);
    browse.send("q");
    EXPECT_EQ(browse.wait_exit(), 0);
    EXPECT_EQ(slurp(s.cwd + "/" + raw), README);
    EXPECT_EQ(slurp(s.cwd + "/日本語.txt"), README);
    EXPECT_EQ(names(s.cwd), (std::vector<std::string>{"P.LZH", raw, "日本語.txt"}));
}

}  // namespace
