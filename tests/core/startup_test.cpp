// Start-up: the option letters, the usage text, the refusal and the break.
#include <cstring>

#include "../../src/core/console/console.h"
#include "../../src/core/filelist/files.h"
#include "../../src/core/filelist/sort.h"
#include "../../src/core/startup/startup.h"
#include "../sim/fixture.h"

using sim::SimTest;

class Startup : public SimTest {
protected:
    // Runs the option texts through getopt as main does; the exit code of
    // a usage exit, or -1 when getopt returned.
    int options(std::initializer_list<const char*> texts) {
        try {
            for (const char* t : texts) getopt(t, &settings);
        } catch (const sim::SimExit& e) {
            return e.code;
        }
        return -1;
    }
};

TEST_F(Startup, OptionLettersSetSettingsAndGlobals) {
    struct Case {
        std::initializer_list<const char*> texts;
        int exit;  // -1: no usage exit
        Settings s;
        uint8_t sort, rev, fmr, xs;
    } cases[] = {
        {{"VL"}, -1, {1, 1, 0, 0}, 0, 0, 0, 0},
        {{"vl"}, -1, {1, 1, 0, 0}, 0, 0, 0, 0},
        {{"V", "L"}, -1, {1, 1, 0, 0}, 0, 0, 0, 0},
        {{"V", "V"}, -1, {0, 0, 0, 0}, 0, 0, 0, 0},
        {{"AZ"}, -1, {0, 0, 0, 3}, 0, 0, 0, 0},
        {{"Ap"}, -1, {0, 0, 0, 2}, 0, 0, 0, 0},
        {{"AA"}, -1, {0, 0, 0, 1}, 0, 0, 0, 0},
        {{"A"}, -1, {0, 0, 0, 0}, 0, 0, 0, 0},
        {{"AV"}, -1, {1, 0, 0, 0}, 0, 0, 0, 0},
        {{"K9"}, -1, {0, 0, 1, 0}, 0, 0, 0, 0},
        {{"k9"}, -1, {0, 0, 1, 0}, 0, 0, 0, 0},
        {{"KI"}, -1, {0, 0, 5, 0}, 0, 0, 0, 0},
        {{"ki"}, -1, {0, 0, 5, 0}, 0, 0, 0, 0},
        {{"KDKV"}, -1, {0, 0, 3, 0}, 0, 0, 0, 0},
        {{"K"}, -1, {0, 0, 0, 0}, 0, 0, 0, 0},
        {{"KA"}, -1, {0, 0, 4, 0}, 0, 0, 0, 0},
        {{"K8"}, 0, {0, 0, 0, 0}, 0, 0, 0, 0},
        {{"NR"}, -1, {0, 0, 0, 0}, 1, 1, 0, 0},
        {{"TN"}, -1, {0, 0, 0, 0}, 1, 0, 0, 0},
        {{"NE"}, -1, {0, 0, 0, 0}, 3, 0, 0, 0},
        {{"Z"}, -1, {0, 0, 0, 0}, 4, 0, 0, 0},
        {{"W"}, -1, {0, 0, 0, 0}, 6, 0, 0, 0},
        {{"LL"}, -1, {0, 0, 0, 0}, 0, 0, 0, 0},
        {{"FX"}, -1, {0, 0, 0, 0}, 0, 0, 1, 1},
        {{"G"}, -1, {0, 0, 0, 0}, 0, 0, 0, 0},
        {{"Q"}, -1, {0, 0, 0, 0}, 0, 0, 0, 0},
        {{"B"}, 0, {0, 0, 0, 0}, 0, 0, 0, 0},
        {{"S"}, 0, {0, 0, 0, 0}, 0, 0, 0, 0},
        {{"?"}, 0, {0, 0, 0, 0}, 0, 0, 0, 0},
        {{"1"}, 0, {0, 0, 0, 0}, 0, 0, 0, 0},
        {{"V/L"}, 0, {1, 0, 0, 0}, 0, 0, 0, 0},
        {{"["}, 0, {0, 0, 0, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        reset_core();
        dos.stdout_.clear();
        std::string label = *c.texts.begin();
        EXPECT_EQ(options(c.texts), c.exit) << label;
        EXPECT_EQ(settings.showdir, c.s.showdir) << label;
        EXPECT_EQ(settings.vertical, c.s.vertical) << label;
        EXPECT_EQ(settings.lineset, c.s.lineset) << label;
        EXPECT_EQ(settings.archiver, c.s.archiver) << label;
        EXPECT_EQ(kindofsort, c.sort) << label;
        EXPECT_EQ(revsort, c.rev) << label;
        EXPECT_EQ(fmrflag, c.fmr) << label;
        EXPECT_EQ(xscriptflag, c.xs) << label;
        EXPECT_EQ(dos.stdout_.empty(), c.exit != 0) << label;
    }
}

TEST_F(Startup, UsageTextByteForByte) {
    usage();
    const std::string& out = dos.stdout_;
    std::string expect = sim::sj(
        " VSK version 1.40\n\n"
        " 起動方法：VSK [/option] [drive:[path]]\n"
        "         ：VSK [/option] arc_file_name \n\n"
        " option  ：V ディレクトリ表示を行う            \n"
        "         ：F ＦＭＲの時指定する                \n"
        "         ：X XSCRIPT用                         \n"
        "         ：L 縦形式表示を行う                  \n"
        "         ：R 逆順ソートを行う                  \n"
        "         ：N 名前でソートを行う                \n"
        "         ：E 拡張子でソートを行う              \n"
        "         ：Z サイズでソートを行う              \n"
        "         ：T 日付でソートを行う                \n"
        "         ：W ファイル名の長さでソートを行う    \n"
        "         ：KJ 新ＪＩＳ罫線を使用する(ﾃﾞﾌｫﾙﾄ)   \n"
        "         ：K9 ９８罫線を使用する               \n"
        "         ：KD 汎用罫線を使用する               \n"
        "         ：KV DOSV半角罫線を使用する           \n"
        "         ：KA AX半角罫線を使用する             \n"
        "         ：KI IBM系全角罫線を使用する          \n");
    EXPECT_EQ(out, expect);
    // Sixteen option lines of 48 bytes each after the three formatted lines.
    std::size_t start = out.find(" option");
    ASSERT_NE(start, std::string::npos);
    int lines = 0;
    for (std::size_t p = start; p < out.size(); ++lines) {
        std::size_t e = out.find('\n', p);
        EXPECT_EQ(e + 1 - p, 48u) << "option line " << lines;
        p = e + 1;
    }
    EXPECT_EQ(lines, 16);
}

TEST_F(Startup, RefusalWithoutFastConsoleOutput) {
    dos.devinfo_value = dos::DEV_CHAR;  // a device without the fast output bit
    char prog[] = "C:\\VSK.EXE";
    char* argv[] = {prog, nullptr};
    EXPECT_EQ(vsk_main(1, argv), 2);
    EXPECT_EQ(dos.stdout_, sim::sj("int 29hという機能を持ってないdosですぅ\r\nですんで,もうしわけないけどだめですぅ。\r\n"));
    EXPECT_EQ(dos.take_out(), "");
}

TEST_F(Startup, InvalidOptionOnTheCommandLineEndsWithUsage) {
    char prog[] = "C:\\VSK.EXE", opt[] = "/B";
    char* argv[] = {prog, opt, nullptr};
    try {
        vsk_main(2, argv);
        FAIL() << "no usage exit";
    } catch (const sim::SimExit& e) {
        EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(dos.stdout_.rfind(" VSK version 1.40", 0), 0u);
}

TEST_F(Startup, BreakRunsQuitprocAndEndsWithFour) {
    dos.make_dir('C', "WORK");
    dos.change_dir("C:\\WORK");
    getcurdir(0, startdir);
    EXPECT_STREQ(startdir, "C:\\WORK\\");
    dos.set_break_handler([] { onbreak(); });
    dos.change_dir("C:\\");
    dos.take_out();
    try {
        dos.do_break();
    } catch (const sim::SimExit& e) {
        EXPECT_EQ(e.code, 4);
    }
    // Cursor shown, then the bottom line; the start directory current again.
    EXPECT_EQ(dos.take_out(), "\x1b[>5l\x1b[24;1H");
    std::string cur;
    dos.current_dir(0, cur);
    EXPECT_EQ(cur, "WORK");
}

TEST_F(Startup, QuitprocLeavesXscriptAndRestoresARoot) {
    xscriptflag = 1;
    fmrflag = 1;
    std::strcpy(startdir, "C:\\");
    dos.make_dir('C', "SUB");
    dos.change_dir("SUB");
    quitproc();
    EXPECT_EQ(dos.take_out(), "\x1b[0v\x1b" "1\x1b[24;1H");
    std::string cur;
    dos.current_dir(0, cur);
    EXPECT_EQ(cur, "");
}

TEST_F(Startup, ArgumentsAreCutToTheBuffer) {
    std::string longpath(300, 'A');
    char prog[] = "C:\\VSK.EXE";
    char* argv[] = {prog, &longpath[0], nullptr};
    vsk_main(2, argv);
    EXPECT_LT(std::strlen(pathbuf), static_cast<std::size_t>(PATHBUF));
}

// A path longer than the buffer is refused, never cut into a path that
// names another directory; one that fits is taken whole.
TEST_F(Startup, APathLongerThanTheBufferIsRefused) {
    std::string longpath = "C:\\" + std::string(7500, 'y') + "\\";
    char prog[] = "C:\\VSK.EXE";
    char* argv[] = {prog, &longpath[0], nullptr};
    EXPECT_EQ(vsk_main(2, argv), 1);
    EXPECT_EQ(dos.stdout_, sim::sj("パスが長すぎますぅ。139バイトまでですぅ。\r\n"));
    EXPECT_EQ(std::string(pathbuf), "");
}

namespace {

// Where the platform says why: --help and -h give the usage whatever the
// console; a path that names nothing is one line on standard error and
// exit code 1; a "/" argument is options only when all its letters are.
// On DOS each of these is as it was.
TEST_F(Startup, TheCommandLineSaysWhatIsWrongWithIt) {
    dos.make_dir('C', "WORK");
    dos.make_file('C', "WORK/A.TXT", "x");
    struct Case {
        std::vector<std::string> args;
        int code;         // the exit code, or 99: the list ran (and the keys ran out)
        std::string out;  // the start of standard output
        std::string err;  // standard error
    } cases[] = {
        {{"--help"}, 0, " VSK version 1.40", ""},
        {{"-h"}, 0, " VSK version 1.40", ""},
        {{"\\NO\\SUCH\\DIR"}, 1, "", "vsk: no such file or directory: \\NO\\SUCH\\DIR\n"},
        {{"/no/such/dir"}, 1, "", "vsk: no such file or directory: /no/such/dir\n"},
        {{"NOTHERE.LZH"}, 1, "", "vsk: no such file or directory: NOTHERE.LZH\n"},
        {{"\\NOWHERE\\*.TXT"}, 1, "", "vsk: no such file or directory: \\NOWHERE\\*.TXT\n"},
        {{"/VL", "\\WORK"}, 99, "", ""},
        {{"\\WORK\\*.ZZZ"}, 99, "", ""},
        {{"/WORK"}, 99, "", ""},
    };
    for (bool why : {false, true}) {
        for (const Case& c : cases) {
            reset_core();
            dos.reach_value.saywhy = why;
            dos.devinfo_value = why ? 0 : dos::DEV_CHAR | dos::DEV_FASTCON;  // no console: --help comes first
            if (c.code == 99 || c.code == 1) dos.devinfo_value = dos::DEV_CHAR | dos::DEV_FASTCON;
            dos.stdout_.clear();
            dos.stderr_.clear();
            chgdir("C:\\");
            std::vector<std::string> args{"C:\\VSK.EXE"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            std::vector<char*> av;
            for (std::string& a : args) av.push_back(&a[0]);
            av.push_back(nullptr);
            std::string label = testing::PrintToString(c.args) + (why ? " saying why" : "");
            int code;
            try {
                code = vsk_main(static_cast<int>(args.size()), av.data());
            } catch (const sim::SimExit& e) {
                code = e.code == 4 ? 99 : e.code;
            }
            if (why) {
                EXPECT_EQ(code, c.code) << label;
                EXPECT_EQ(dos.stdout_.rfind(c.out, 0), 0u) << label << dos.stdout_;
                EXPECT_EQ(dos.stderr_, c.err) << label;
            } else {
                // DOS: an option letter it does not know gives the usage
                // and 0; a path that names nothing lists what there is.
                EXPECT_NE(code, 1) << label;
                EXPECT_EQ(dos.stderr_, "") << label;
            }
        }
    }
}

}  // namespace
