// LHA over other makers' LZH archives, built byte by byte: level-3
// headers, PMarc and LArc members (stored, or literal-only streams), and
// an archive behind another maker's self-extracting stub. Each is listed
// and extracted with the right bytes and time, and where Debian's lhasa
// reads the archive, what it writes is the same.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "../formats/lzh_makers.h"
#include "../support/runproc.h"
#include "place.h"

using namespace lzhmakers;
using runproc::Proc;
using runproc::run;
using runproc::slurp;

using adaptertest::exists;
using adaptertest::Place;
using adaptertest::spit;
using adaptertest::tool;

namespace {

class LzhMakers : public Place {
protected:
    LzhMakers() : Place("lzhmakers") {}
};

time_t mtime(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// The DOS time of the level-1 members, read as local time.
time_t dos_local() {
    struct tm t = {};
    t.tm_year = 2024 - 1900, t.tm_mon = 8, t.tm_mday = 1, t.tm_hour = 12, t.tm_isdst = -1;
    return mktime(&t);
}

bool have_lhasa() { return run({"sh", "-c", "command -v lhasa >/dev/null"}, "/").code == 0; }

}  // namespace

TEST_F(LzhMakers, MembersAreListedAndExtractedAsLhasaDoes) {
    const std::string text = "hello from another maker's archive\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::string name, method;  // the member written and its method
        bool lhasa;                // Debian's lhasa reads this one
    } cases[] = {
        {"level 3", lzh3("L3.TXT", "", text) + '\0', "L3.TXT", "-lh0-", true},
        {"level 3 in a directory", lzh3("IN.TXT", "D3\xFF", text) + '\0', "D3/IN.TXT", "-lh0-", true},
        {"PMarc stored", lzh1("PM0.TXT", text, "-pm0-") + '\0', "PM0.TXT", "-pm0-", true},
        {"LArc stored", lzh1("LZ4.TXT", text, "-lz4-") + '\0', "LZ4.TXT", "-lz4-", true},
        {"LArc -lzs-", lzh1("LZS.TXT", text, "-lzs-", lzs_literals(text)) + '\0', "LZS.TXT", "-lzs-", true},
        {"LArc -lz5-", lzh1("LZ5.TXT", text, "-lz5-", lz5_literals(text)) + '\0', "LZ5.TXT", "-lz5-", true},
        // lhasa 0.3.1 finds nothing behind an unknown stub.
        {"another maker's stub", stub(6000) + lzh1("SFX.TXT", text) + '\0', "SFX.TXT", "-lh0-", false},
        {"a stub before level 3", stub(6000) + lzh3("SFX3.TXT", "", text) + '\0', "SFX3.TXT", "-lh0-", false},
    };
    const bool lhasa = have_lhasa();
    int i = 0;
    for (const Case& c : cases) {
        std::string arc = at("a" + std::to_string(i) + ".lzh"), out = at("o" + std::to_string(i)),
                    ref = at("r" + std::to_string(i));
        ++i;
        spit(arc, c.bytes);
        Proc l = run({tool("LHA"), "l", arc}, dir);
        EXPECT_EQ(l.code, 0) << c.what << ": " << l.err;
        std::string base = c.name.substr(c.name.rfind('/') + 1);
        EXPECT_NE(l.out.find(c.method), std::string::npos) << c.what << ": " << l.out;
        EXPECT_NE(l.out.find(base), std::string::npos) << c.what << ": " << l.out;
        Proc x = run({tool("LHA"), "x", "-m1", arc, out + "/", " "}, dir);
        EXPECT_EQ(x.code, 0) << c.what << ": " << x.err;
        EXPECT_EQ(slurp(out + "/" + c.name), text) << c.what;
        EXPECT_EQ(mtime(out + "/" + c.name), c.name.find("3") != std::string::npos ? 1600000001 : dos_local())
            << c.what;
        if (!lhasa || !c.lhasa) continue;
        mkdir(ref.c_str(), 0755);
        Proc r = run({"lhasa", "xq", arc}, ref);
        ASSERT_EQ(r.code, 0) << c.what << ": " << r.err;
        // lhasa writes a DOS member's name in lower case.
        std::string lower = c.name;
        if (c.name.find("3") == std::string::npos)
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(slurp(ref + "/" + lower), text) << c.what;
        EXPECT_EQ(mtime(ref + "/" + lower), mtime(out + "/" + c.name)) << c.what;
    }
}

// A delete behind another maker's stub takes the member's bytes only: the
// stub and the other members stay as they were.
TEST_F(LzhMakers, DeletingBehindAStubKeepsEverythingElse) {
    const std::string head = stub(6000), a = lzh1("A.TXT", "aaa"), b = lzh3("B.TXT", "", "bb");
    spit(at("s.lzh"), head + a + b + '\0');
    Proc d = run({tool("LHA"), "d", at("s.lzh"), "B.TXT"}, dir);
    EXPECT_EQ(d.code, 0) << d.err;
    EXPECT_EQ(d.out, "deleted B.TXT\n");
    EXPECT_EQ(slurp(at("s.lzh")), head + a + '\0');
}
