// The ARC/PAK lister over archives built byte by byte.
#include <string>
#include <vector>

#include "archive_bytes.h"
#include "../sim/fixture.h"

using namespace arcbytes;

namespace {
class Pak : public sim::SimTest {};
}  // namespace

TEST_F(Pak, MembersUpToTheEndMark) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> rows;
    } cases[] = {
        {"two members", arcmember("A.TXT", "hello") + arcmember("B.C", "xy") + ARCEND,
         {"|A.TXT|5|00|A.TXT", "|B.C|2|00|B.C"}},
        {"nothing read after the end mark", arcmember("A.TXT", "hello") + ARCEND + arcmember("B.C", "xy") + ARCEND,
         {"|A.TXT|5|00|A.TXT"}},
        {"method 1 has the same layout", arcmember("OLD.DAT", "1234", 1) + arcmember("B.C", "") + ARCEND,
         {"|OLD.DAT|4|00|OLD.DAT", "|B.C|0|00|B.C"}},
        {"a bad marker ends the listing", arcmember("A.TXT", "hello") + "X" + arcmember("B.C", "xy").substr(1),
         {"|A.TXT|5|00|A.TXT"}},
        {"no end mark", arcmember("A.TXT", "hello"), {"|A.TXT|5|00|A.TXT"}},
        {"a header cut short", arcmember("A.TXT", "hello") + arcmember("B.C", "xy").substr(0, 20), {"|A.TXT|5|00|A.TXT"}},
        {"marker alone at the end", arcmember("A.TXT", "hello") + "\x1A", {"|A.TXT|5|00|A.TXT"}},
        {"not an archive", "PK\3\4", {}},
        {"a path in the name field", arcmember("SUB\\X.C", "") + ARCEND, {"|X.C|0|00|SUB\\X.C"}},
        {"13 name bytes without a NUL", arcmember("ABCDEFGHIJKLM", "") + ARCEND, {"|ABCDEFGHIJK~|0|00|ABCDEFGHIJKLM"}},
    };
    for (const Case& c : cases) {
        reset_core();
        Listing l = list(PAK, c.bytes);
        EXPECT_EQ(l.result, 0) << c.what;
        EXPECT_EQ(l.rows, c.rows) << c.what;
    }
}

TEST_F(Pak, FieldsAndTotal) {
    Listing l = list(PAK, arcmember("A", "12345") + arcmember("B", "123") + ARCEND);
    ASSERT_EQ(l.count, 2);
    EXPECT_EQ(l.total, 8u);
    EXPECT_EQ(filetable[0].time, TIME);
    EXPECT_EQ(filetable[0].date, DATE);
    // The uncompressed size is its own field, not the packed size.
    std::string m = arcmember("C", "12");
    m.replace(25, 4, le32(1000));
    reset_core();
    EXPECT_EQ(list(PAK, m + ARCEND).rows, std::vector<std::string>{"|C|1000|00|C"});
}

TEST_F(Pak, StopsAt1098MembersWhenAnotherFollows) {
    struct Case {
        int members, listed, result;
    } cases[] = {{1098, 1098, 0}, {1099, 1098, 1}};
    for (const Case& c : cases) {
        reset_core();
        std::string bytes;
        for (int i = 0; i < c.members; ++i) bytes += arcmember("M", "");
        Listing l = list(PAK, bytes + ARCEND);
        EXPECT_EQ(l.count, c.listed) << c.members;
        EXPECT_EQ(l.result, c.result) << c.members;
    }
}

TEST_F(Pak, ListsAFileThroughTheServices) {
    dos.make_file('C', "old.arc", arcmember("A.TXT", "hello") + ARCEND);
    uint32_t n = 0;
    uint64_t total = 0;
    EXPECT_EQ(pakls(&n, &total, "C:\\OLD.ARC"), 0);
    EXPECT_EQ(n, 1);
    n = 0;
    EXPECT_EQ(pakls(&n, &total, "C:\\MISSING.ARC"), 0);
    EXPECT_EQ(n, 0);
}
