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

#include "pty.h"

using e2e::PtyRun;
using e2e::TempDir;

namespace {

// 日本語のテキスト in CP932, and in UTF-8.
const std::string JP = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67";
const std::string JP8 = "日本語のテキスト";
const std::string README = JP + "\r\n" + JP + "\r\n";

std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

std::string adapters() { return std::string(VSK_BUILD_DIR) + "/adapters"; }

bool have_tools() {
    for (const char* t : {"/usr/bin/lha", "/usr/bin/zip", "/usr/bin/unzip", "/usr/bin/arc"})
        if (access(t, X_OK) != 0) return false;
    return access((adapters() + "/LHA").c_str(), X_OK) == 0;
}

#define NEED_TOOLS() \
    if (!have_tools()) GTEST_SKIP() << "needs the adapters in " << adapters() << " and lha, zip, unzip, arc"

bool wait_file(PtyRun& run, const std::string& p, int ms = 8000) {
    for (int t = 0; t < ms; t += 50) {
        if (exists(p)) return true;
        run.pump(50);
    }
    return exists(p);
}

std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& d : std::filesystem::directory_iterator(dir)) v.push_back(d.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// A place of its own: the current directory, the work directory (TMP),
// the scripts and what they record, and a copy of the program with its
// own vsk.cfg and the adapters beside it.
struct Scene {
    TempDir t;
    std::string cwd = t.path + "/cwd", tmp = t.path + "/tmp", out = t.path + "/out", bin = t.path + "/bin";
    std::string app = t.path + "/app", src = t.path + "/src";
    Scene() {
        for (const std::string& d : {cwd, tmp, out, bin, app, src}) std::filesystem::create_directories(d);
        // The pager: its arguments, then the file's bytes.
        script("pager", "printf '%s\\n' \"$@\" > " + out + "/pagerarg\ncat -- \"$1\" > " + out + "/pagerbytes\n");
        std::filesystem::copy_file(VSK_BIN, app + "/vsk");
        std::filesystem::create_directory_symlink(adapters(), app + "/adapters");
    }
    void script(const std::string& name, const std::string& body) {
        std::string p = bin + "/" + name;
        std::ofstream(p) << "#!/bin/sh\n" << body;
        chmod(p.c_str(), 0755);
    }
    // The editor: records what it was given, then runs `edit` on the file ($1).
    void editor(const std::string& edit) {
        script("editor", "cat -- \"$1\" > " + out + "/editorbytes\n" + edit + "\ntouch " + out + "/edited\n");
    }
    void file(const std::string& rel, const std::string& bytes) {
        std::filesystem::path p = t.path + "/" + rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void cfg(const std::vector<std::string>& lines) {
        std::ofstream f(app + "/vsk.cfg", std::ios::binary);
        for (const std::string& l : lines) f << l << "\r\n";
    }
    // An archive made by the Debian tool from the files of src/ (a day
    // old), Shift_JIS names kept as they are.
    void archive(const std::string& kind, const std::string& name, const std::vector<std::string>& members) {
        std::string list;
        for (const std::string& m : members) list += " '" + m + "'";
        std::string cmd = "cd " + src + " && find . -type f -exec touch -d '-1 day' {} + && ";
        if (kind == "lzh") cmd += "lha a2qy ../cwd/" + name + list;
        if (kind == "zip") cmd += "zip -q ../cwd/" + name + list;
        if (kind == "arc") cmd += "arc a ../cwd/" + name + list;
        e2e::shell(cmd + " >/dev/null 2>&1");
    }
    // A member's bytes, extracted by the Debian tool into a fresh directory.
    std::string extracted(const std::string& kind, const std::string& name, const std::string& member) {
        std::string dir = t.path + "/x";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string cmd = "cd " + dir + " && ";
        if (kind == "lzh") cmd += "lha xq ../cwd/" + name;
        if (kind == "zip") cmd += "unzip -qo ../cwd/" + name;
        if (kind == "arc") cmd += "arc x ../cwd/" + name;
        e2e::shell(cmd + " >/dev/null 2>&1");
        for (const auto& d : std::filesystem::recursive_directory_iterator(dir)) {
            std::string rel = d.path().string().substr(dir.size() + 1);
            if (strcasecmp(rel.c_str(), member.c_str()) == 0) return slurp(d.path().string());
        }
        return "(not extracted)";
    }
    std::vector<std::string> env(const std::vector<std::string>& more = {}) {
        std::vector<std::string> v{"TMP=" + tmp, "PAGER=" + bin + "/pager", "EDITOR=" + bin + "/editor"};
        v.insert(v.end(), more.begin(), more.end());
        return v;
    }
};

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
        EXPECT_TRUE(run.wait_for([&](const sim::VScreen&) { return names(s.tmp).empty(); }));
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
