// Packing with PKZIP and PAK as the directory list's A, U, M, T, B and Z
// run them: the adapters as processes, the archives read back by the
// adapters and by the system's own unzip, bsdtar, 7z and arc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../src/host/sjconv.h"
#include "../support/runproc.h"
#include "place.h"

using runproc::Proc;
using runproc::run;
using runproc::slurp;
using adaptertest::exists;
using adaptertest::Place;
using adaptertest::spit;
using adaptertest::tool;

namespace {

void settime(const std::string& p, time_t t) {
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

// The lines of a listing that name members, sorted.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream s(text);
    std::string l;
    while (std::getline(s, l))
        if (!l.empty()) v.push_back(l);
    std::sort(v.begin(), v.end());
    return v;
}

class Pack : public Place {
protected:
    Pack() : Place("pack") {}
    // A file below dir with its modification time (0: now).
    void file(const std::string& rel, const std::string& bytes, time_t t = 0) {
        Place::file(rel, bytes);
        if (t) settime(at(rel), t);
    }
    // A response file as the program writes it: each file's whole name in
    // Shift_JIS, CR LF.
    std::string resp(const std::vector<std::string>& names) {
        std::string body;
        for (const std::string& n : names) body += host::utf8_to_sjis(n, false) + "\r\n";
        std::string p = top + "/Velsko.0";
        spit(p, body);
        return "@" + p;
    }
    // The member names unzip, bsdtar and 7z read, each sorted; and the
    // adapter's own extraction of every member into `out`.
    std::vector<std::string> unzipnames(const std::string& zip) {
        Proc p = run({"zipinfo", "-1", zip}, dir, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(p.code, 0) << p.err;
        return lines(p.out);
    }
    std::vector<std::string> bsdtarnames(const std::string& zip) {
        Proc p = run({"bsdtar", "-tf", zip}, dir, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(p.code, 0) << p.err;
        return lines(p.out);
    }
    std::vector<std::string> sevenznames(const std::string& zip) {
        Proc p = run({"7z", "l", "-slt", "-ba", zip}, dir, {"LC_ALL=C.UTF-8"});
        std::vector<std::string> v;
        for (const std::string& l : lines(p.out))
            if (l.compare(0, 7, "Path = ") == 0) v.push_back(l.substr(7));
        std::sort(v.begin(), v.end());
        return v;
    }
};

const std::string JP = "日本語.txt";

// A: every file named goes in (a name without its directory, a Japanese
// name as flagged UTF-8), the files stay, and every reader reads the
// names back the same; a new archive without an extension gets ".zip".
TEST_F(Pack, ZipAddStoresNamesThatEveryReaderReadsBack) {
    file(JP, "nihon\n");
    file("a.txt", "aaa\n");
    file("d/in.c", "int x;\n");
    Proc p = run({tool("PKZIP"), "-a", at("new"), resp({JP, "a.txt", "d/in.c"})}, dir);
    ASSERT_EQ(p.code, 0) << p.err;
    std::string zip = at("new.zip");
    ASSERT_TRUE(exists(zip));
    std::vector<std::string> want{"a.txt", "in.c", JP};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(unzipnames(zip), want);
    EXPECT_EQ(bsdtarnames(zip), want);
    EXPECT_EQ(sevenznames(zip), want);
    Proc v = run({tool("PKUNZIP"), "-v", zip}, dir);
    EXPECT_NE(v.out.find(JP), std::string::npos) << v.out;
    EXPECT_TRUE(exists(at(JP)) && exists(at("a.txt")) && exists(at("d/in.c")));
    Proc x = run({"unzip", "-q", zip, "-d", at("o")}, dir, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(x.code, 0) << x.err;
    EXPECT_EQ(slurp(at("o/" + JP)), "nihon\n");
    EXPECT_EQ(slurp(at("o/in.c")), "int x;\n");
}

// A replaces whatever the member is; U takes only what is new or newer;
// -f only members there already, when the file is newer.
TEST_F(Pack, ZipAddUpdateAndFreshenChooseTheFiles) {
    const time_t old = 1000000000;
    file("a.txt", "a1\n", old);
    file("b.txt", "b1\n", old);
    ASSERT_EQ(run({tool("PKZIP"), "-a", at("t.zip"), at("a.txt"), at("b.txt")}, dir).code, 0);
    auto member = [&](const std::string& n) {
        Proc x = run({"unzip", "-p", at("t.zip"), n}, dir);
        return x.out;
    };
    struct Case {
        const char* sw;
        const char* a;  // a.txt's new bytes, older than its member
        const char* b;  // b.txt's new bytes, newer
        bool cgoes;     // c.txt, not in the archive, goes in
        const char* wanta;
        const char* wantb;
    };
    const Case cases[] = {
        {"-u", "a2\n", "b2\n", true, "a1\n", "b2\n"},
        {"-f", "a3\n", "b3\n", false, "a1\n", "b3\n"},
        {"-a", "a4\n", "b4\n", true, "a4\n", "b4\n"},
    };
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sw);
        ++step;
        file("a.txt", c.a, old - 100);
        file("b.txt", c.b, old + 100 * step);
        std::string cname = "c" + std::to_string(step) + ".txt";
        file(cname, "c\n");
        Proc p = run({tool("PKZIP"), c.sw, at("t.zip"), at("a.txt"), at("b.txt"), at(cname)}, dir);
        ASSERT_EQ(p.code, 0) << p.err;
        EXPECT_EQ(member("a.txt"), c.wanta);
        EXPECT_EQ(member("b.txt"), c.wantb);
        std::vector<std::string> names = unzipnames(at("t.zip"));
        EXPECT_EQ(std::count(names.begin(), names.end(), cname), c.cgoes ? 1 : 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), "a.txt"), 1);
        EXPECT_TRUE(exists(at("a.txt")) && exists(at("b.txt")));
    }
    Proc t = run({"unzip", "-tq", at("t.zip")}, dir);
    EXPECT_EQ(t.code, 0) << t.out;
}

// M moves: a file goes once the archive holds its bytes (stored now, or
// the same as its member); a file older than a member that differs stays.
TEST_F(Pack, ZipMoveRemovesOnlyWhatTheArchiveHolds) {
    const time_t old = 1000000000;
    file("same.txt", "same\n", old);
    file("kept.txt", "v1\n", old);
    ASSERT_EQ(run({tool("PKZIP"), "-a", at("t.zip"), at("same.txt"), at("kept.txt")}, dir).code, 0);
    file("kept.txt", "v0, older and different\n", old - 10);
    file("new.txt", "new\n");
    Proc p = run({tool("PKZIP"), "-mu", at("t.zip"), resp({"same.txt", "kept.txt", "new.txt"})}, dir);
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_FALSE(exists(at("same.txt")));
    EXPECT_FALSE(exists(at("new.txt")));
    EXPECT_TRUE(exists(at("kept.txt")));
    EXPECT_NE(p.out.find("kept.txt: not stored (not newer)"), std::string::npos) << p.out;
    EXPECT_EQ(run({"unzip", "-p", at("t.zip"), "new.txt"}, dir).out, "new\n");
    EXPECT_EQ(run({"unzip", "-p", at("t.zip"), "kept.txt"}, dir).out, "v1\n");
}

// T (-mu -rp, no names): the current directory's tree with its paths,
// hidden files and the archive itself left out, every file stored moved
// and the directories left; B (-u -rp) on a directory named; -r without
// -p stores names alone; Z (-e0) stores without compressing.
TEST_F(Pack, ZipTreeWithPathsAndStored) {
    std::string big(20000, 'x');
    file("top.txt", big);
    file("sub/深い/a.c", "deep\n");
    file("sub/b.c", "b\n");
    file(".hidden", "h\n");
    Proc p = run({tool("PKZIP"), "-mu", "-rp", at("tree.zip")}, dir);
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(unzipnames(at("tree.zip")), (std::vector<std::string>{"sub/b.c", "sub/深い/a.c", "top.txt"}));
    EXPECT_EQ(bsdtarnames(at("tree.zip")), (std::vector<std::string>{"sub/b.c", "sub/深い/a.c", "top.txt"}));
    EXPECT_FALSE(exists(at("top.txt")) || exists(at("sub/b.c")) || exists(at("sub/深い/a.c")));
    EXPECT_TRUE(exists(at("sub/深い")));
    EXPECT_TRUE(exists(at(".hidden")));

    // The same tree again, updated from a directory named, and flat.
    file("sub/b.c", "b2\n", time(nullptr) + 10);
    file("sub/c.c", "c\n");
    p = run({tool("PKZIP"), "-u", "-rp", at("tree.zip"), "sub"}, dir);
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(unzipnames(at("tree.zip")),
              (std::vector<std::string>{"sub/b.c", "sub/c.c", "sub/深い/a.c", "top.txt"}));
    EXPECT_EQ(run({"unzip", "-p", at("tree.zip"), "sub/b.c"}, dir).out, "b2\n");
    file("sub/x/b.c", "another b\n");
    p = run({tool("PKZIP"), "-m", "-r", at("flat.zip"), "sub"}, dir);
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(unzipnames(at("flat.zip")), (std::vector<std::string>{"b.c", "c.c"}));
    EXPECT_EQ(run({"unzip", "-p", at("flat.zip"), "b.c"}, dir).out, "b2\n");
    EXPECT_NE(p.out.find("sub/x/b.c: not stored (sub/b.c goes in under that name)"), std::string::npos) << p.out;
    EXPECT_EQ(slurp(at("sub/x/b.c")), "another b\n");  // not stored, so not moved
    EXPECT_FALSE(exists(at("sub/b.c")));

    file("top.txt", big);
    p = run({tool("PKZIP"), "-u", "-e0", at("stored.zip"), at("top.txt")}, dir);
    ASSERT_EQ(p.code, 0) << p.err;
    Proc v = run({"unzip", "-v", at("stored.zip")}, dir);
    EXPECT_NE(v.out.find("Stored"), std::string::npos) << v.out;
    EXPECT_EQ(run({"unzip", "-p", at("stored.zip"), "top.txt"}, dir).out, big);
    v = run({"unzip", "-v", at("tree.zip"), "top.txt"}, dir);
    EXPECT_NE(v.out.find("Defl"), std::string::npos) << v.out;
}

TEST_F(Pack, ZipRefusesWhatItCannotStoreAndChangesNothing) {
    file("a.txt", "a\n");
    ASSERT_EQ(run({tool("PKZIP"), "-a", at("t.zip"), at("a.txt")}, dir).code, 0);
    std::string before = slurp(at("t.zip"));
    Proc p = run({tool("PKZIP"), "-a", at("t.zip"), "missing.txt"}, dir);
    EXPECT_EQ(p.code, 1);
    EXPECT_NE(p.err.find("missing.txt: no such file"), std::string::npos) << p.err;
    EXPECT_EQ(slurp(at("t.zip")), before);
    // Among others, a missing file is said and the status says it too.
    file("b.txt", "b\n");
    p = run({tool("PKZIP"), "-a", at("t2.zip"), "missing.txt", "b.txt"}, dir);
    EXPECT_EQ(p.code, 1);
    EXPECT_NE(p.err.find("missing.txt: no such file"), std::string::npos) << p.err;
    EXPECT_EQ(unzipnames(at("t2.zip")), std::vector<std::string>{"b.txt"});
    p = run({tool("PKZIP"), "-a", "-p", at("t.zip"), "../w/a.txt"}, dir);
    EXPECT_EQ(p.code, 1);
    EXPECT_NE(p.err.find("\"..\" cannot be stored"), std::string::npos) << p.err;
    p = run({tool("PKZIP"), "-x", at("t.zip"), "a.txt"}, dir);
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(slurp(at("t.zip")), before);
}

// ---- PAK ----

// a adds, u only what is newer, m moves; arc lists what went in; a name
// longer than 8.3 never reaches arc (it would spin on it).
TEST_F(Pack, PakAddUpdateMoveAndLongNames) {
    const time_t old = 1000000000;
    file("A.TXT", "a1\n", old);
    file("B.TXT", "b1\n", old);
    file("日本.TXT", "nihon\n", old);
    Proc p = run({tool("PAK"), "a", at("NEW"), resp({"A.TXT", "B.TXT", "日本.TXT"})}, dir);
    ASSERT_EQ(p.code, 0) << p.err;
    ASSERT_TRUE(exists(at("NEW.arc")));
    Proc l = run({"arc", "l", at("NEW.arc")}, dir, {"LC_ALL=C"});
    EXPECT_NE(l.out.find("A.TXT"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("B.TXT"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find(host::utf8_to_sjis("日本.TXT", false)), std::string::npos) << l.out;
    EXPECT_TRUE(exists(at("A.TXT")));

    file("A.TXT", "a0\n", old - 100);
    file("B.TXT", "b2\n", old + 100);
    p = run({tool("PAK"), "u", at("NEW.arc"), resp({"A.TXT", "B.TXT"})}, dir);
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_NE(p.out.find("A.TXT: not stored (not newer)"), std::string::npos) << p.out;
    p = run({tool("PKUNPAK"), "-n", at("NEW.arc"), at("o/"), " "}, dir);
    EXPECT_EQ(slurp(at("o/A.TXT")), "a1\n");
    EXPECT_EQ(slurp(at("o/B.TXT")), "b2\n");

    file("C.TXT", "c\n");
    p = run({tool("PAK"), "m", at("NEW.arc"), resp({"C.TXT"})}, dir);
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_FALSE(exists(at("C.TXT")));
    l = run({"arc", "l", at("NEW.arc")}, dir, {"LC_ALL=C"});
    EXPECT_NE(l.out.find("C.TXT"), std::string::npos) << l.out;

    std::string before = slurp(at("NEW.arc"));
    file("LONGFILENAME.TXT", "x");
    p = run({tool("PAK"), "m", at("NEW.arc"), resp({"D.TXT", "LONGFILENAME.TXT"})}, dir, {}, 20);
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << p.err;  // one line
    EXPECT_EQ(slurp(at("NEW.arc")), before);
    EXPECT_TRUE(exists(at("LONGFILENAME.TXT")));
}

}  // namespace
