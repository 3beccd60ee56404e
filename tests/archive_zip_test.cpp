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
    const std::string name255(255, 'n'), name256(256, 'n'), longname(3000, 'n'), longdir(400, 'D');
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
        {"names of 256 bytes and more are listed, and the listing goes on",
         zip({{"A", "a"}, {name256, ""}, {"d/" + longname, "xy"}, {longdir + "/z", "z"}, {"B", "b"}}),
         {"|A|1|20|A", "|nnnnnnnnnnn~|0|20|" + name256, "d/|nnnnnnnnnnn~|2|20|d/" + longname,
          longdir.substr(0, 20) + "|z|1|20|" + longdir + "/z", "|B|1|20|B"},
         5},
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

// Names flagged UTF-8 (general-purpose bit 11) are shown in Shift_JIS, with
// the private codes (lead 0xF0, one per byte) for what CP932 lacks; the
// stored bytes stay the whole path. Unflagged names are Shift_JIS already.
TEST_F(Zip, NamesFlaggedUtf8AreShownInShiftJis) {
    const std::string NIHONGO = "\x93\xFA\x96\x7B\x8C\xEA", SHIRYOU = "\x8E\x91\x97\xBF";  // 日本語, 資料
    struct Case {
        uint16_t flags;
        std::string stored, dir, name;
    } cases[] = {
        {0x0800, "資料/日本語.txt", SHIRYOU + "/", NIHONGO + ".txt"},
        {0x0808, "日本語のファイル.txt", "", NIHONGO + "\x82\xCC\x83t~"},  // cut at a whole character
        {0x0800, "\xF0\x9F\x98\x80.txt", "", "\xF0\xB1\xF0\x5F\xF0\x58\xF0\x40.txt"},  // 😀: four private codes
        {0x0800, "caf\xC3\xA9/x", "caf\xF0\x84\xF0\x69/", "x"},                    // é is not in CP932
        {0x0800, "bad\xFF", "", "bad\xF0\xC0"},                                      // not UTF-8 at all
        {0x0800, "SRC/MAIN.C", "SRC/", "MAIN.C"},
        {0x0000, SHIRYOU + "/" + NIHONGO, SHIRYOU + "/", NIHONGO},
        {0x0000, "\xE6\x97\xA5", "", "\xE6\x97\xA5"},  // unflagged UTF-8 is taken as it is
    };
    for (const Case& c : cases) {
        reset_core();
        std::string central = zipcentral(c.stored, 3);
        central.replace(8, 2, le16(c.flags));
        Listing l = list(ZIP, central + zipend(1, static_cast<uint32_t>(central.size()), 0));
        ASSERT_EQ(l.count, 1) << c.stored;
        EXPECT_EQ(filetable[0].dir, c.dir) << c.stored;
        EXPECT_EQ(filetable[0].name, c.name) << c.stored;
        EXPECT_EQ(filetable[0].whole, c.stored);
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
