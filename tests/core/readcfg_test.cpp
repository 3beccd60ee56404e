// The configuration file: one table of file contents and the values they
// give, read through the simulated DOS.
#include <cstring>
#include <string>

#include "../../src/core/console/console.h"
#include "../../src/core/filelist/sort.h"
#include "../../src/core/startup/startup.h"
#include "../../src/core/programs/tools.h"
#include "../sim/fixture.h"

namespace {

class Config : public sim::SimTest {
protected:
    UserCmds userpr;
    void SetUp() override {
        SimTest::SetUp();
        std::memset(userpr, 0, sizeof userpr);
    }
    void read(const std::string& contents) {
        dos.make_file('C', "VSK.CFG", contents);
        readcfg("C:\\VSK.CFG", userpr, &settings);
    }
    // One value by the name the file gives it.
    std::string value(const std::string& what) {
        static const char* const colors[] = {
            "VERSIONCOLOR", "PAGECOLOR",   "CDIRCOLOR",    "FILESCOLOR",  "LZHFILECOLOR", "SORTWINTITLE", "SORTCURSORCOLOR",
            "SORTREVERSE",  "HELPWINTITLE", "QUITWINTITLE", "CURSORCOLOR", "MARKCOLOR",    "SUBDIRCOLOR",  "NFILECOLOR",
            "DIRARCCOLOR",  "ARCTYPECOLOR", "BTMKEYCOLOR",  "OTHERCOLOR",  "OTHERRVCOLOR",
        };
        static_assert(sizeof colors / sizeof colors[0] == COLORSLOTS, "every slot");
        for (int i = 0; i < COLORSLOTS; ++i)
            if (what == colors[i]) return ColorTable[i];
        if (what == "MARKCHAR") return std::string(1, markchar);
        if (what == "BTMLINE") return std::to_string(screenlines);
        if (what == "VSKPAGER") return pagerword;
        if (what == "VSKEDITOR") return editorword;
        if (what.compare(0, 7, "VSKUSER") == 0) return userpr[what[7] - '0'];
        if (what == "options")
            return std::to_string(settings.showdir) + std::to_string(settings.vertical) + std::to_string(settings.lineset) +
                   std::to_string(kindofsort);
        ADD_FAILURE() << what;
        return "";
    }
};

TEST_F(Config, WithoutAFileEverythingKeepsItsDefault) {
    struct Case {
        const char *what, *want;
    } cases[] = {
        {"VERSIONCOLOR", "7"},  {"PAGECOLOR", "7;42"},    {"CDIRCOLOR", "7;42"},      {"FILESCOLOR", "7;45"},
        {"LZHFILECOLOR", "7;46"}, {"SORTWINTITLE", "33"}, {"SORTCURSORCOLOR", "7;46"}, {"SORTREVERSE", "7;42"},
        {"HELPWINTITLE", "33"}, {"QUITWINTITLE", "33"},   {"CURSORCOLOR", "7;46"},    {"MARKCOLOR", "35"},
        {"SUBDIRCOLOR", "33"},  {"NFILECOLOR", "37"},     {"DIRARCCOLOR", "36"},      {"ARCTYPECOLOR", "33"},
        {"BTMKEYCOLOR", "36"},  {"OTHERCOLOR", "36"},     {"OTHERRVCOLOR", "7;46"},   {"MARKCHAR", "*"},
        {"BTMLINE", "24"},      {"VSKPAGER", "LESS "},    {"VSKEDITOR", "VZ "},       {"VSKUSER0", ""},
        {"options", "0000"},
    };
    readcfg("C:\\NONE.CFG", userpr, &settings);
    readcfg("", userpr, &settings);
    for (const Case& c : cases) EXPECT_EQ(value(c.what), c.want) << c.what;
    for (int i = 0; i < 10; ++i) EXPECT_STREQ(userpr[i], "");
}

TEST_F(Config, LinesAndTheValuesTheyGive) {
    const std::string longline = "CURSORCOLOR=1" + std::string(186, ' ') + "MARKCHAR=+\r\n";
    struct Case {
        std::string file;
        uint8_t optflag;
        const char *what, *want;
    } cases[] = {
        // A line ends in CR LF, in LF alone, or at the end of the file.
        {"CURSORCOLOR=7;44\r\n", 0, "CURSORCOLOR", "7;44"},
        {"CURSORCOLOR=7;44\n", 0, "CURSORCOLOR", "7;44"},
        {"CURSORCOLOR=7;44", 0, "CURSORCOLOR", "7;44"},
        {"MARKCHAR=+\r\nCURSORCOLOR=7;44", 0, "CURSORCOLOR", "7;44"},
        {"MARKCHAR=+\nCURSORCOLOR=7;44\n", 0, "MARKCHAR", "+"},
        {"MARKCHAR=+\nCURSORCOLOR=7;44\r\nBTMLINE=40\n", 0, "BTMLINE", "40"},
        {"VSKUSER1=less %%F\n", 0, "VSKUSER1", "less %%F"},
        {"\n\n;x\nMARKCHAR=+\n", 0, "MARKCHAR", "+"},
        // A CR not followed by LF is a character of the line.
        {"VSKUSER1=A\rB\n", 0, "VSKUSER1", "A\rB"},
        {"VSKUSER1=A\rB\r\n", 0, "VSKUSER1", "A\rB"},
        {"MARKCHAR=\r+\r\n", 0, "MARKCHAR", "\r"},
        {"CURSORCOLOR=7\r\r\n", 0, "CURSORCOLOR", "7;46"},       // a colour holds digits and ";" only
        {"CURSORCOLOR=\x1b[2J\r\n", 0, "CURSORCOLOR", "7;46"},
        {"CURSORCOLOR=7m\x1b]0\r\n", 0, "CURSORCOLOR", "7;46"},
        {"cursorcolor=7;44\r\n", 0, "CURSORCOLOR", "7;44"},
        {"CursorColor=7;44\r\n", 0, "CURSORCOLOR", "7;44"},
        {"CURSORCOLOR =7;44\r\n", 0, "CURSORCOLOR", "7;46"},       // blank before "="
        {"CURSORCOLOR= 7;44\r\n", 0, "CURSORCOLOR", "7;46"},       // blank after "="
        {"CURSORCOLOR=\r\n", 0, "CURSORCOLOR", "7;46"},
        {"CURSORCOLOR=7;44 the cursor\r\n", 0, "CURSORCOLOR", "7;44"},
        {"CURSORCOLOR=1\r\nCURSORCOLOR=2\r\n", 0, "CURSORCOLOR", "2"},  // the last line wins
        {";CURSORCOLOR=1\r\n", 0, "CURSORCOLOR", "7;46"},
        {" ;CURSORCOLOR=1\r\n", 0, "CURSORCOLOR", "7;46"},
        {"=1\r\nCURSORCOLOR\r\n\r\n\x1a", 0, "CURSORCOLOR", "7;46"},
        {"PAGECOLOR=1;33;44;45\r\n", 0, "PAGECOLOR", "7;42"},       // 10 characters
        {"PAGECOLOR=1;33;44\r\n", 0, "PAGECOLOR", "1;33;44"},
        {"PAGECOLOR=1;33;44;4\r\n", 0, "PAGECOLOR", "1;33;44;4"},   // 9 characters
        {"OTHERCOLOR=31\r\n", 0, "OTHERCOLOR", "31"},
        {"OTHERRVCOLOR=5\r\n", 0, "OTHERRVCOLOR", "5"},
        {"VERSIONCOLOR=32#1\r\n", 0, "VERSIONCOLOR", "7"},           // no comment mark in a colour: refused
        {"MARKCHAR=+-\r\n", 0, "MARKCHAR", "+"},
        {"MARKCHAR=\x81\x9b\r\n", 0, "MARKCHAR", "\x81"},
        {"BTMLINE=25   25-line screen\r\n", 0, "BTMLINE", "25"},
        {"BTMLINE=abc\r\n", 0, "BTMLINE", "24"},
        {"BTMLINE=0\r\n", 0, "BTMLINE", "24"},
        {"BTMLINE=2\r\n", 0, "BTMLINE", "24"},
        {"BTMLINE=3\r\n", 0, "BTMLINE", "3"},
        {"BTMLINE=-30\r\n", 0, "BTMLINE", "24"},
        {"BTMLINE=+30x\r\n", 0, "BTMLINE", "30"},
        {"BTMLINE=99999999999999999999\r\n", 0, "BTMLINE", "32767"},
        {"VSKPAGER=MORE\r\n", 0, "VSKPAGER", "MORE"},
        {"VSKPAGER=123456789\r\n", 0, "VSKPAGER", "123456789"},
        {"VSKPAGER=1234567890\r\n", 0, "VSKPAGER", "LESS "},
        {"VSKEDITOR=EMACS -nw\r\n", 0, "VSKEDITOR", "EMACS"},
        {"VSKUSER1=KEPO %%F   # view\r\n", 0, "VSKUSER1", "KEPO %%F"},
        {"VSKUSER3=LHA v %%f # list\r\n", 0, "VSKUSER3", "LHA v %%f"},
        {"VSKUSER3=A\r\nVSKUSER3=LHA v %%F x\r\n", 0, "VSKUSER3", "A"},  // 11 characters: refused
        {"VSKUSER9=#x\r\n", 0, "VSKUSER9", ""},
        {"VSKUSER2= X\r\n", 0, "VSKUSER2", ""},                       // empty value: skipped
        {"vskuser0=dir\r\n", 0, "VSKUSER0", "dir"},
        {"VSKUSER10=X\r\n", 0, "VSKUSER1", ""},
        {"VSKOPTION=VL\r\n", 0, "options", "1100"},
        {"VSKOPTION=VL\r\n", 1, "options", "0000"},                  // an option argument was given
        {"VSKOPTION=KV\r\n", 0, "options", "0030"},
        {"VSKOPTION=KVN extra\r\n", 0, "options", "0031"},
        {"VSKOPTION=V\r\nVSKOPTION=V\r\n", 0, "options", "0000"},    // each line applies
        // A line over 199 bytes arrives in two pieces, each taken as a line.
        {longline, 0, "CURSORCOLOR", "1"},
        {longline, 0, "MARKCHAR", "+"},
        {"CURSORCOLOR=1" + std::string(186, ' ') + "MARKCHAR=+\n", 0, "MARKCHAR", "+"},
        {std::string(90, 'X') + "=1\r\n", 0, "CURSORCOLOR", "7;46"},
        {std::string("CURSORCOLOR=1\0", 14) + "2\r\n", 0, "CURSORCOLOR", "7;46"},  // NUL ends the line early
    };
    for (const Case& c : cases) {
        reset_core();
        std::memset(userpr, 0, sizeof userpr);
        optflag = c.optflag;
        read(c.file);
        EXPECT_EQ(value(c.what), c.want) << c.file;
    }
}

TEST_F(Config, AnInvalidOptionLetterEndsWithTheUsage) {
    for (const char* v : {"/KV", "K8", "VB"}) {
        reset_core();
        dos.stdout_.clear();
        try {
            read(std::string("VSKOPTION=") + v + "\r\nMARKCHAR=+\r\n");
            ADD_FAILURE() << v;
        } catch (const sim::SimExit& e) {
            EXPECT_EQ(e.code, 0);
        }
        EXPECT_NE(dos.stdout_.find(" VSK version 1.40"), std::string::npos) << v;
        EXPECT_EQ(markchar, '*');
    }
}

}  // namespace

namespace {

// VSKARCHIVER sets the archiver the list starts with, by the name the
// bottom line shows, in any case, where the platform packs every kind; an
// option letter A wins; on DOS the keyword is one it does not know.
TEST_F(Config, TheArchiverKeyword) {
    struct Case {
        bool more;
        std::string lines;
        bool optA;  // the command line held /AL
        uint8_t archiver;
    } cases[] = {
        {true, "VSKARCHIVER=PKZIP\r\n", false, 3}, {true, "vskarchiver=pak\r\n", false, 4},
        {true, "VSKARCHIVER=LHarc\r\n", false, 1}, {true, "VSKARCHIVER=ZOO\r\n", false, 0},
        {true, "VSKARCHIVER=PKZIP\r\n", true, 0},  {true, "VSKOPTION=AP\r\nVSKARCHIVER=PKZIP\r\n", false, 2},
        {false, "VSKARCHIVER=PKZIP\r\n", false, 0},
    };
    for (const Case& c : cases) {
        reset_core();
        dos.reach_value.morecommands = c.more;
        if (c.optA) {
            getopt("AL", &settings);
            optflag = 1;
        }
        read(c.lines);
        EXPECT_EQ(settings.archiver, c.archiver) << c.lines << c.optA << c.more;
        EXPECT_EQ(startarchiver, c.optA || c.lines.find("VSKOPTION") != std::string::npos ? 0 : c.archiver) << c.lines;
    }
}

}  // namespace
