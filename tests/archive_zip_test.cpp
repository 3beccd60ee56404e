// The ZIP lister over archives built byte by byte.
#include <string>
#include <vector>

#include "archive_bytes.h"
#include "sim/fixture.h"

using namespace arcbytes;

namespace {
class Zip : public sim::SimTest {};
}  // namespace

TEST_F(Zip, MembersOfTheCentralDirectory) {
    const std::string name255(255, 'n'), name256(256, 'n');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> rows;
        uint32_t total;
    } cases[] = {
        {"directory records and members", zip({{"SRC/", ""}, {"SRC/MAIN.C", "int"}, {"TOP.TXT", "hello"}}),
         {"SRC/||0|10|SRC/", "SRC/|MAIN.C|3|20|SRC/MAIN.C", "|TOP.TXT|5|20|TOP.TXT"}, 8},
        {"a directory record adds nothing to the total", zip({{"D/", "12345"}}), {"D/||5|10|D/"}, 0},
        {"a directory over 20 bytes", zip({{"abcdefghij/klmnopqrst/u.txt", "x"}}),
         {"abcdefghij/klmnopqrs|u.txt|1|20|abcdefghij/klmnopqrst/u.txt"}, 1},
        {"a long name", zip({{"docs/README.markdown", "x"}}), {"docs/|README.mark~|1|20|docs/README.markdown"}, 1},
        {"a name of 255 bytes", zip({{name255, ""}}), {"|nnnnnnnnnnn~|0|20|" + name255}, 0},
        {"a name of 256 bytes ends the listing", zip({{"A", "a"}, {name256, ""}, {"B", "b"}}), {"|A|1|20|A"}, 1},
        {"empty archive", zip({}), {}, 0},
    };
    for (const Case& c : cases) {
        reset_core();
        Listing l = list(ZIP, c.bytes);
        EXPECT_EQ(l.result, 0) << c.what;
        EXPECT_EQ(l.rows, c.rows) << c.what;
        EXPECT_EQ(l.total, c.total) << c.what;
    }
}

TEST_F(Zip, FieldsComeFromTheCentralRecord) {
    // 0x80 ("normal file" to Windows) is the program's mark bit: members
    // never come up marked.
    std::string central = zipcentral("SUB\\X.BIN", 70000, 0x23, 0, "extra", "a comment") + zipcentral("Y", 1, 0x80) +
                          zipcentral("Z", 2, 0xA1);
    Listing l = list(ZIP, central + zipend(3, static_cast<uint32_t>(central.size()), 0));
    EXPECT_EQ(l.rows, (std::vector<std::string>{"SUB\\|X.BIN|70000|23|SUB\\X.BIN", "|Y|1|00|Y", "|Z|2|21|Z"}));
    EXPECT_EQ(filetable[0].time, TIME);
    EXPECT_EQ(filetable[0].date, DATE);
}

TEST_F(Zip, CentralDirectoryFoundThroughTheEndRecord) {
    const std::vector<std::pair<std::string, std::string>> members = {{"a.txt", "hello"}, {"d/b.txt", "world!"}};
    const std::vector<std::string> rows = {"|a.txt|5|20|a.txt", "d/|b.txt|6|20|d/b.txt"};
    std::string stream = zip(members, false);
    std::string front = zip(members, true, "#!/bin/sh\nexit 0\n");
    // Data in front shifts every offset the end record gives.
    std::string shifted = "junk" + zip(members, true);
    std::string commented = zip(members, false);
    commented.replace(commented.size() - 2, 2, le16(7));
    commented += "PK\5\6 x!";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> rows;
    } cases[] = {
        {"sizes in data descriptors", stream, rows},
        {"a script in front", front, rows},
        {"offsets shifted by data in front", shifted, rows},
        {"end record with a comment", commented, rows},
        {"no end record", stream.substr(0, stream.size() - 22), {}},
        {"end record pointing nowhere", [&] {
             std::string s = stream;
             s.replace(s.size() - 6, 4, le32(3));         // offset
             s.replace(s.size() - 10, 4, le32(100000));  // size
             return s;
         }(), {}},
    };
    for (const Case& c : cases) {
        reset_core();
        Listing l = list(ZIP, c.bytes);
        EXPECT_EQ(l.result, 0) << c.what;
        EXPECT_EQ(l.rows, c.rows) << c.what;
    }
}

TEST_F(Zip, StopsAt1098MembersWhenAnotherFollows) {
    struct Case {
        int members, listed, result;
        bool sizes;
    } cases[] = {{1098, 1098, 0, true}, {1099, 1098, 1, true}, {1099, 1098, 1, false}};
    for (const Case& c : cases) {
        reset_core();
        std::vector<std::pair<std::string, std::string>> members;
        for (int i = 0; i < c.members; ++i) members.push_back({"F" + std::to_string(i), "x"});
        Listing l = list(ZIP, zip(members, c.sizes));
        EXPECT_EQ(l.count, c.listed) << c.members;
        EXPECT_EQ(l.result, c.result) << c.members;
        EXPECT_EQ(filetable[1097].name, std::string("F1097"));
    }
}

TEST_F(Zip, ListsAFileThroughTheServices) {
    dos.make_file('C', "src.zip", zip({{"a.txt", "hello"}}, false));
    uint16_t n = 0;
    uint32_t total = 0;
    EXPECT_EQ(zipls(&n, &total, "C:\\SRC.ZIP"), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(total, 5u);
}
