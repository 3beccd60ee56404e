// The list at Linux scale, the real binary in a pseudo-terminal: more
// entries than the DOS file table held, in a directory and in a ZIP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../archive_bytes.h"
#include "pty.h"

using e2e::PtyRun;
using e2e::TempDir;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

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
    Vsk(const std::string& dir, const std::vector<std::string>& args, const std::string& tmp)
        : run(argv(args), dir, {"TMP=" + tmp, "TZ=UTC"}) {}
    static std::vector<std::string> argv(const std::vector<std::string>& args) {
        std::vector<std::string> v{VSK_BIN};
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
    for (int page = 2; page <= 46; ++page) r.key("C");
    ASSERT_TRUE(r.text("<page 46/46>")) << r.run.screen.dump();
    EXPECT_TRUE(r.text("M4999.TXT")) << r.run.screen.dump();
    EXPECT_EQ(r.run.raw.find(u8"ファイルがおおすぎますぅ"), std::string::npos);
    r.key("q");
    EXPECT_EQ(r.run.wait_exit(10000), 0);
}

}  // namespace
