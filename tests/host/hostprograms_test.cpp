// Programs on the Linux host: where a DOS program name is looked up, and
// what a child gets. A file named like an archiver in the current
// directory (a browsed directory, an extracted archive) never runs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "../../src/host/linuxdos.h"

namespace {

struct Dirs {
    std::string top;
    Dirs() {
        char tmpl[] = "/tmp/vskprogXXXXXX";
        top = mkdtemp(tmpl);
        for (const char* d : {"cwd", "path", "adapters", "out"}) std::filesystem::create_directory(top + "/" + d);
    }
    ~Dirs() {
        std::error_code ec;
        std::filesystem::remove_all(top, ec);
    }
    // A script that records its name (and PATH) in out/.
    void script(const std::string& rel, const std::string& tag) {
        std::string p = top + "/" + rel;
        std::ofstream(p) << "#!/bin/sh\necho \"$PATH\" > " << top << "/out/" << tag << "\n";
        chmod(p.c_str(), 0755);
    }
    bool ran(const std::string& tag) { return access((top + "/out/" + tag).c_str(), F_OK) == 0; }
    std::string slurp(const std::string& tag) {
        std::ifstream f(top + "/out/" + tag);
        std::string s;
        std::getline(f, s);
        return s;
    }
};

TEST(HostPrograms, LookupIsPathThenAdaptersNeverLowerCaseNorTheCurrentDirectory) {
    Dirs d;
    host::LinuxDos dos;
    ASSERT_TRUE(dos.set_current_host_dir(d.top + "/cwd"));
    dos.set_adapter_dir(d.top + "/adapters");
    std::string oldpath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (d.top + "/path:.:" + "/usr/bin:/bin").c_str(), 1);

    // Planted in the current directory, under both cases: never run.
    d.script("cwd/LHA", "cwd-upper");
    d.script("cwd/lha", "cwd-lower");
    d.script("adapters/LHA", "adapter");
    dos.run_program("LHA", {});
    EXPECT_FALSE(d.ran("cwd-upper"));
    EXPECT_FALSE(d.ran("cwd-lower"));
    EXPECT_TRUE(d.ran("adapter"));
    // The child finds the adapters along its PATH too.
    EXPECT_NE(d.slurp("adapter").find(d.top + "/adapters"), std::string::npos);

    // A program along PATH wins over the adapter of the same name.
    d.script("path/LHA", "path");
    dos.run_program("LHA", {});
    EXPECT_TRUE(d.ran("path"));

    // A Linux tool of a similar name is never taken for the DOS word: its
    // command line is another. Without the adapter the word is missing,
    // and the line says where the adapter belongs.
    d.script("path/pkzip", "lower");
    EXPECT_EQ(dos.run_program("PKZIP", {}), 127);
    EXPECT_FALSE(d.ran("lower"));
    EXPECT_NE(dos.missing_line("PKZIP").find("PKZIP is missing: its adapter belongs in " + d.top + "/adapters"),
              std::string::npos);
    EXPECT_EQ(dos.missing_line("NOWHERE"), "vsk: NOWHERE: no such program along PATH\r\n");
    d.script("adapters/PKZIP", "adapter-zip");
    dos.run_program("PKZIP", {});
    EXPECT_TRUE(d.ran("adapter-zip"));

    // Nothing found: -1 or 127, nothing run from the current directory.
    d.script("cwd/NOWHERE", "nowhere");
    int r = dos.run_program("NOWHERE", {});
    EXPECT_TRUE(r == 127 || r == -1) << r;
    EXPECT_FALSE(d.ran("nowhere"));
    setenv("PATH", oldpath.c_str(), 1);
}

TEST(HostPrograms, NamePiecesAreQuotedAndDirectoriesKeepTheirSeparator) {
    Dirs d;
    host::LinuxDos dos;
    ASSERT_TRUE(dos.set_current_host_dir(d.top + "/cwd"));
    std::string dosout;
    ASSERT_TRUE(dos.to_dos(d.top + "/out", dosout));
    EXPECT_EQ(dos.host_piece(dos::name(dosout + "\\")), d.top + "/out/");
    EXPECT_EQ(dos.host_piece(dos::name(dosout)), d.top + "/out");
    // A name with shell syntax in it reaches the shell as one word.
    std::ofstream(d.top + "/cwd/;touch X") << "x";
    dos::CmdLine cmd{dos::text("cat "), dos::name(";touch X"), dos::text(" > "), dos::name(dosout + "\\got")};
    dos.run_command(cmd);
    EXPECT_FALSE(std::filesystem::exists(d.top + "/cwd/X"));
    EXPECT_TRUE(d.ran("got"));
}

}  // namespace
