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

#include "../archive_bytes.h"
#include "../runproc.h"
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

}  // namespace
