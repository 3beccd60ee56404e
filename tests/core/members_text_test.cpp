// Shift_JIS text members on the simulated DOS: the editor gets a UTF-8
// copy with LF line ends, the member goes back in its own form, an edit
// that Shift_JIS cannot hold is kept and said, an unchanged edit stores
// nothing; the pager's converted view with VSKVIEWCONV.
#include <cstring>
#include <string>
#include <vector>

#include "../../src/core/console/console.h"
#include "programs_fixture.h"

using progtest::ProgRun;

namespace {

const char* const WORK = "C:\\TMP\\README.TXT";
// 日本語のテキスト in CP932, and in UTF-8.
const std::string JP = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67";
const std::string JP8 = "日本語のテキスト";

class MemberText : public progtest::ProgTest {
protected:
    std::string stored;  // what the store-back took into the archive
    std::string given;   // what the editor or pager was given
    int stores = 0;

    // The archivers: the extraction puts `bytes` into the work file, the
    // move takes it into `stored`.
    void archiver(const std::string& bytes) {
        dos.onprogram = [this, bytes](const ProgRun& r) {
            if (r.args[0] == "e" || r.args[0] == "-n") {
                dos.put(WORK, bytes, true);
            } else {
                std::string f = r.args.back().substr(1, r.args.back().size() - 2);
                stored = dos.slurp(f);
                ++stores;
                dos.remove(f.c_str());
            }
        };
    }
    // The editor (or pager): records the file, then appends `add` (UTF-8).
    void editor(const std::string& add) {
        dos.oncommand = [this, add](const std::string& cmd) {
            std::string f = cmd.substr(cmd.find('[') + 1);
            f.pop_back();
            given = dos.slurp(f);
            if (!add.empty()) dos.put(f, given + add);
        };
    }
    int edit(uint8_t kind = 0) {
        FileEntry e = member("DOC\\README.TXT", nullptr, "DOC\\");
        char buf[PATHBUF];
        return arcedit("A.LZH", &e, buf, kind);
    }
};

TEST_F(MemberText, AShiftJisMemberIsEditedAsUtf8AndGoesBackAsItWas) {
    struct Case {
        std::string member, editorgets, add, back;
    } cases[] = {
        {JP + "\r\n", JP8 + "\n", "追加\n", JP + "\r\n" + "\x92\xC7\x89\xC1\r\n"},
        {JP + "\n", JP8 + "\n", "ｶﾅ\n", JP + "\n\xB6\xC5\n"},
        // UTF-8 and files that would not come back the same go as they are.
        {JP8 + "\r\n", JP8 + "\r\n", "x\n", JP8 + "\r\nx\n"},
        {JP + "\r\n" + JP + "\n", JP + "\r\n" + JP + "\n", "x\n", JP + "\r\n" + JP + "\nx\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sim::u8(c.back));
        archiver(c.member);
        editor(c.add);
        EXPECT_EQ(edit(), 0);
        EXPECT_EQ(given, c.editorgets);
        EXPECT_EQ(stored, c.back);
        EXPECT_TRUE(dos.names("TMP").empty());
    }
}

TEST_F(MemberText, AnEditShiftJisCannotHoldIsKeptAndSaidUntilAKey) {
    archiver(JP + "\r\n");
    editor("smile \xF0\x9F\x98\x80\n");
    dos.keys("k");
    EXPECT_EQ(edit(), 1);
    EXPECT_EQ(dos.keys_left(), 0u);
    EXPECT_EQ(stores, 0);  // the member is as it was
    EXPECT_EQ(dos.slurp(WORK), JP8 + "\nsmile \xF0\x9F\x98\x80\n");
    std::string said = dos.out.substr(dos.out.rfind("not stored back"));
    EXPECT_NE(said.find("Shift_JIS cannot hold U+1F600 on line 2\r\nthe edited file stays as C:\\TMP\\README.TXT"),
              std::string::npos)
        << said;
    EXPECT_GE(dos.screen.bells(), 1);
    // Bytes that are not UTF-8 at all are named too.
    dos.remove(WORK);
    dos.take_out();
    editor("\xFF\n");
    dos.keys("k");
    EXPECT_EQ(edit(), 1);
    EXPECT_NE(dos.out.find("the byte 0xFF on line 2 is not UTF-8"), std::string::npos);
    EXPECT_EQ(stores, 0);
}

TEST_F(MemberText, AnUnchangedOrRemovedEditStoresNothing) {
    for (const std::string& bytes : {JP + "\r\n", std::string("plain\r\n")}) {
        archiver(bytes);
        editor("");
        EXPECT_EQ(edit(), 0);
        EXPECT_EQ(stores, 0);
        EXPECT_EQ(dos.runs.size(), 1u);  // the extraction only
        EXPECT_TRUE(dos.names("TMP").empty());
        dos.runs.clear();
    }
    // An editor that removed the file leaves nothing to store either.
    archiver(JP + "\r\n");
    dos.oncommand = [this](const std::string&) { dos.remove(WORK); };
    EXPECT_EQ(edit(), 0);
    EXPECT_EQ(stores, 0);
}

TEST_F(MemberText, ThePagerGetsTheConvertedViewOnlyWithVskviewconv) {
    std::strcpy(pagerword, "MORE ");
    for (bool conv : {false, true}) {
        SCOPED_TRACE(conv);
        viewconv = conv;
        archiver(JP + "\r\nx\x80y\r\n");
        editor("");
        FileEntry e = member("README.TXT");
        char buf[PATHBUF];
        EXPECT_EQ(arcview("A.LZH", "", &e, buf, 0), 0);
        EXPECT_EQ(given, conv ? JP8 + "\nx\xEF\xBF\xBDy\n" : JP + "\r\nx\x80y\r\n");
        EXPECT_TRUE(dos.names("TMP").empty());
        // A UTF-8 file goes as it is either way.
        archiver(JP8 + "\r\n");
        EXPECT_EQ(arcview("A.LZH", "", &e, buf, 0), 0);
        EXPECT_EQ(given, JP8 + "\r\n");
    }
    // The LESS word converts by itself: it gets the file.
    std::strcpy(pagerword, "LESS ");
    archiver(JP + "\r\n");
    FileEntry e = member("README.TXT");
    char buf[PATHBUF];
    EXPECT_EQ(arcview("A.LZH", "", &e, buf, 0), 0);
    EXPECT_EQ(given, JP + "\r\n");
    EXPECT_EQ(dos.lines.back(), "LESS  [C:\\TMP\\README.TXT]");
}

}  // namespace
