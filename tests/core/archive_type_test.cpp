// Archive type detection by name and by the self-extracting signature.
#include <string>

#include "../../src/core/archive/archive.h"
#include "../sim/fixture.h"

namespace {

class ArcType : public sim::SimTest {};

std::string sfx(std::size_t len, char last = ' ') {
    std::string s = "MZ";
    s.resize(36, '\0');
    s += "LHA's SFX";
    s += last;
    s.resize(len, 'x');
    return s;
}

}  // namespace

TEST_F(ArcType, ByNameAndContents) {
    dos.make_file('C', "good.exe", sfx(128));
    dos.make_file('C', "short.exe", sfx(127));
    dos.make_file('C', "noblank.exe", sfx(128, '!'));
    dos.make_file('C', "plain.exe", std::string(200, 'M'));
    dos.make_file('C', "sfx.lzh", sfx(2000));
    dos.make_file('C', "noext", sfx(128));
    dos.make_file('C', "tools.v2/readme", sfx(128));
    struct Case {
        const char* path;
        int type;
    } cases[] = {
        {"C:\\A.LZH", ARC_LZH},
        {"x.lzh", ARC_LZH},
        {"C:\\DIR\\OLD.Lzs", ARC_LZH},
        {"SRC.ZIP", ARC_ZIP},
        {"OLD.ARC", ARC_PAK},
        {"X.PAK", ARC_NONE},
        {"ARCH.TAR.ZIP", ARC_ZIP},
        {"A.LZH2", ARC_NONE},
        {"A.", ARC_NONE},
        {"C:\\TOOLS.V2\\README", ARC_NONE},
        {"C:\\NOEXT", ARC_NONE},
        {"\x95\x2E" "ZIP", ARC_NONE},  // the dot is the second byte of a double-byte character
        {"C:\\GOOD.EXE", ARC_SFX},
        {"C:\\good.Exe", ARC_SFX},
        {"C:\\SHORT.EXE", ARC_NONE},
        {"C:\\NOBLANK.EXE", ARC_NONE},
        {"C:\\PLAIN.EXE", ARC_NONE},
        {"C:\\MISSING.EXE", ARC_NONE},
        {"C:\\SFX.LZH", ARC_LZH},
    };
    for (const Case& c : cases) EXPECT_EQ(arctype_of(c.path), c.type) << c.path;
    EXPECT_EQ(arctype_by_ext("C:\\GOOD.EXE"), ARC_NONE);
    EXPECT_EQ(arctype_by_sfx("C:\\SFX.LZH"), ARC_NONE);
}

TEST_F(ArcType, ArchiverKinds) {
    EXPECT_EQ(archiver_for_arctype(ARC_LZH), 0);
    EXPECT_EQ(archiver_for_arctype(ARC_PAK), 2);
    EXPECT_EQ(archiver_for_arctype(ARC_ZIP), 3);
    EXPECT_EQ(archiver_for_arctype(ARC_SFX), 10);
}
