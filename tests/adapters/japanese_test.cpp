// Shift_JIS text and names through the adapters: the pager word's view,
// the store-back of an edited member under its own stored path, and host
// names that are Shift_JIS bytes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "../runproc.h"

using runproc::Proc;
using runproc::run;
using runproc::slurp;

namespace {

const std::string ADAPTERS = ADAPTER_DIR;
std::string tool(const std::string& name) { return ADAPTERS + "/" + name; }

// 日本語のテキスト in CP932, and in UTF-8.
const std::string JP = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67";
const std::string JP8 = "日本語のテキスト";

class Japanese : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vsk-jp-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        top = tmpl;
        dir = top + "/w";
        tmp = top + "/tmp";
        mkdir(dir.c_str(), 0755);
        mkdir(tmp.c_str(), 0755);
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + top + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string at(const std::string& rel) const { return dir + "/" + rel; }
    void file(const std::string& rel, const std::string& bytes) {
        std::string p = at(rel);
        for (std::size_t k = p.find('/', dir.size() + 1); k != std::string::npos; k = p.find('/', k + 1))
            mkdir(p.substr(0, k).c_str(), 0755);
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void sh(const std::string& cmd) { ASSERT_EQ(system(("cd '" + dir + "' && " + cmd).c_str()), 0) << cmd; }
    std::string top, dir, tmp;
};

TEST_F(Japanese, ThePagerWordShowsShiftJisTextAsUtf8AndTheRestAsItIs) {
    struct Case {
        const char* name;
        std::string bytes, shown;
    } cases[] = {
        {"sj.txt", JP + "\r\n" + JP + "\r\n", JP8 + "\n" + JP8 + "\n"},
        {"stray.txt", JP + "\r\nx\x80y\r\n", JP8 + "\nx\xEF\xBF\xBDy\n"},
        {"utf8.txt", JP8 + "\r\n", JP8 + "\r\n"},
        {"bin.dat", std::string("\x93\xFA\0\x01\x02", 5), std::string("\x93\xFA\0\x01\x02", 5)},
    };
    for (const Case& c : cases) {
        file(c.name, c.bytes);
        // Without a terminal less copies what it is given, as cat does.
        Proc p = run({tool("LESS"), c.name}, dir, {"TMPDIR=" + tmp});
        EXPECT_EQ(p.code, 0) << p.err;
        EXPECT_EQ(p.out, c.shown) << c.name;
        EXPECT_EQ(slurp(at(c.name)), c.bytes) << c.name;  // only read
    }
    // Two files at once, and no copy left behind.
    Proc p = run({tool("LESS"), "sj.txt", "utf8.txt"}, dir, {"TMPDIR=" + tmp});
    EXPECT_NE(p.out.find(JP8 + "\n" + JP8 + "\n"), std::string::npos) << p.out;
    EXPECT_EQ(system(("test -z \"$(ls -A '" + tmp + "')\"").c_str()), 0);
}

}  // namespace
