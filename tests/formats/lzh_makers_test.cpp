// The LZH walk over other makers' archives: level-3 headers, PMarc and
// LArc members, and an archive behind a self-extracting stub of any
// maker. Read where the platform reads more than DOS did, not otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../src/formats/listers.h"
#include "lzh_makers.h"

using namespace lzhmakers;

namespace {

class Rows : public MemberSink {
public:
    bool room() override { return true; }
    void take(const ListedMember& m) override {
        rows.push_back(std::string(m.dir) + "|" + m.shown + "|" + std::to_string(m.size) + "|" + m.method);
    }
    std::vector<std::string> rows;
};

std::vector<std::string> rows(const std::string& bytes, bool wide) {
    MemSource src(bytes.data(), bytes.size());
    Rows r;
    lzh_list(src, r, wide);
    return r.rows;
}

}  // namespace

TEST(LzhMakers, OtherMakersMembersAreListed) {
    const std::string big(3000, 'b');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> rows;  // where the platform reads more
        bool dos;                       // DOS's reading lists them too
    } cases[] = {
        {"level 3", lzh3("A.TXT", "SUB\xFF", "abc") + lzh3("B.TXT", "", big) + '\0',
         {"SUB\\|A.TXT|3|-lh0-", "|B.TXT|3000|-lh0-"}, false},
        {"level 3 without a header CRC", lzh3("N.TXT", "", "n", 1, false) + '\0', {"|N.TXT|1|-lh0-"}, false},
        {"PMarc", lzh1("P.TXT", "pp", "-pm0-") + lzh1("Q.TXT", "q", "-pm2-", "??") + '\0',
         {"|P.TXT|2|-pm0-", "|Q.TXT|1|-pm2-"}, true},
        {"a stub of another maker", stub(5000) + lzh1("S.TXT", "s") + lzh3("T.TXT", "", "t") + '\0',
         {"|S.TXT|1|-lh0-", "|T.TXT|1|-lh0-"}, false},
        {"a stub before a level-3 header", stub(300) + lzh3("T.TXT", "", "t") + '\0', {"|T.TXT|1|-lh0-"}, false},
        {"a stub before a damaged header", stub(40) + lzh1("S.TXT", "s") + '\0', {"|S.TXT|1|-lh0-"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows(c.bytes, true), c.rows) << c.what;
        EXPECT_EQ(rows(c.bytes, false), c.dos ? c.rows : std::vector<std::string>{}) << c.what;
    }
}

TEST(LzhMakers, TheStubSearchTakesOnlyHeadersThatCheckOut) {
    // Nothing in the stub passes for a header, so nothing is listed.
    EXPECT_EQ(rows(stub(20000), true), std::vector<std::string>{});
    // A level-3 header whose CRC is wrong is passed over for the next
    // header that is right.
    std::string bad = lzh3("BAD", "", "x");
    bad[33] = static_cast<char>(bad[33] ^ 1);
    EXPECT_EQ(rows(stub(5000) + bad + lzh1("GOOD", "g") + '\0', true), std::vector<std::string>{"|GOOD|1|-lh0-"});
    // A level-3 header whose extended headers run past it is none.
    std::string runs = lzh3("RUNS", "", "r");
    runs[28] = '\x7F';
    EXPECT_EQ(rows(stub(5000) + runs + '\0', true), std::vector<std::string>{});
}
