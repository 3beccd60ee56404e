// Start-up up to the directory scan: the target directory, the
// configuration file beside the program, the scan and the empty start.
#include <cstring>
#include <string>
#include <vector>

#include "../../src/core/console/console.h"
#include "../../src/core/filelist/files.h"
#include "../../src/core/startup/startup.h"
#include "../sim/fixture.h"

using sim::sj;

namespace {

class StartScan : public sim::SimTest {
protected:
    StartScan() : SimTest("CD") {}
    void SetUp() override {
        SimTest::SetUp();
        dos.make_file('C', "BIN/VSK.EXE");
    }
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "C:\\BIN\\VSK.EXE");
        std::vector<char*> av;
        for (std::string& a : args) av.push_back(&a[0]);
        av.push_back(nullptr);
        dos.keys("q");  // the directory list, when it comes, ends at once
        return vsk_main(static_cast<int>(args.size()), av.data());
    }
    std::string dirof(int drive) {
        char buf[STARTDIR];
        getcurdir(drive, buf);
        return buf;
    }
    std::string names() {
        std::string s;
        for (const FileEntry* e = filetable.data(); e->name[0]; ++e) s += std::string(e == filetable.data() ? "" : " ") + e->name;
        return s;
    }
};

TEST_F(StartScan, AnEmptyStartSaysSoAndEndsWithOne) {
    EXPECT_EQ(run({"D:\\"}), 1);
    std::string out = dos.take_out();
    std::size_t now = out.find("Now reading....");
    ASSERT_NE(now, std::string::npos);
    EXPECT_NE(out.find(sj("\r\n\r\nファイルがにゃい"), now), std::string::npos);
    EXPECT_EQ(getdrive(), 2);  // back on the start drive
    EXPECT_EQ(dirof(0), "C:\\");
}

// Where the platform says so (the Linux host), a path whose last part
// holds a wildcard is a pattern, also when it ends in an archive's
// extension: the matching names are listed. (On DOS: the test of the
// directory list's start on an archive.)
TEST_F(StartScan, AWildcardEndingInAnArchiveExtensionIsAPattern) {
    dos.reach_value.wildpatterns = true;
    dos.make_file('C', "ARC/A.LZH", std::string(1, '\0'));
    dos.make_file('C', "ARC/B.LZH", std::string(1, '\0'));
    dos.make_file('C', "ARC/C.ZIP");
    dos.make_file('C', "ARC/D.TXT");
    for (const char* arg : {"C:\\ARC\\*.LZH", "C:\\ARC\\?.LZH"}) {
        reset_files();
        EXPECT_EQ(run({arg}), 0) << arg;
        EXPECT_EQ(names(), "A.LZH B.LZH") << arg;
        EXPECT_NE(dos.screen.row_text(1).find("2files."), std::string::npos) << dos.screen.row_text(1);
    }
}

TEST_F(StartScan, ScansTheTargetAndGoesBackToTheStart) {
    dos.make_file('C', "DOS/FORMAT.COM", "12345");
    dos.make_file('C', "DOS/SYS.COM", "1");
    dos.make_file('C', "DOS/README.TXT");
    dos.make_dir('C', "WORK");
    dos.make_dir('D', "WORK");
    dos.make_file('D', "WORK/A.C");
    chgdir("C:\\WORK");
    EXPECT_EQ(run({"/N", "\\DOS\\*.COM"}), 0);
    EXPECT_EQ(names(), "FORMAT.COM SYS.COM");
    EXPECT_STREQ(pathbuf, "*.COM");
    EXPECT_EQ(dirof(0), "C:\\WORK\\");
    EXPECT_EQ(dos.take_out().find(sj("ファイルがにゃい")), std::string::npos);

    reset_core();
    dos.make_file('C', "NOTHING.C");
    chgdir("C:\\");
    EXPECT_EQ(run({"D:\\WORK"}), 0);
    EXPECT_EQ(names(), "A.C");
    EXPECT_EQ(getdrive(), 2);
    EXPECT_EQ(dirof(0), "C:\\");
    EXPECT_EQ(dirof(4), "D:\\WORK\\");  // left current on drive D
}

TEST_F(StartScan, TheConfigurationFileBesideTheProgramApplies) {
    dos.make_file('C', "BIN/VSK.CFG", "VSKOPTION=V\r\nBTMLINE=25\r\nVSKUSER1=X\r\n");
    dos.make_dir('C', "BIN/SUB");
    EXPECT_EQ(run({"C:\\BIN"}), 0);
    EXPECT_EQ(settings.showdir, 1);
    EXPECT_EQ(screenlines, 25);
    EXPECT_EQ(names(), ". .. SUB VSK.CFG VSK.EXE");
    EXPECT_NE(dos.take_out().find("\x1b[25;1H"), std::string::npos);  // quitproc on the configured bottom line

    // Any option argument makes VSKOPTION ineffective.
    reset_core();
    EXPECT_EQ(run({"/G", "C:\\BIN"}), 0);
    EXPECT_EQ(settings.showdir, 0);
    EXPECT_EQ(names(), "VSK.CFG VSK.EXE");
}

}  // namespace
