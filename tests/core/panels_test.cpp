// The pop-up panels on the simulated DOS: where they stand, their texts
// and colours, the keys they take, and the sort panel's cursor and sorting.
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "../../src/core/console/console.h"
#include "../../src/core/filelist/files.h"
#include "../../src/core/filelist/sort.h"
#include "../../src/core/startup/vskmain.h"
#include "../sim/fixture.h"

namespace {

// A simulated DOS whose keys come one press at a time, as a user types
// them: a key waits for the program to ask, so an escape is never taken
// together with the next key, and a copy of the screen is kept each time
// the program waits for a press.
class KeyDos : public sim::SimDos {
public:
    std::vector<sim::VScreen> shown;
    // Each byte one press.
    void type(const std::string& keys) {
        for (char c : keys) presses_.emplace_back(1, c);
    }
    // One press of several bytes (an extended key: 0x00 and its scan code).
    void press(const std::string& bytes) { presses_.push_back(bytes); }
    std::size_t left() const { return presses_.size() + cur_.size(); }
    void drop() {
        presses_.clear();
        cur_.clear();
    }

    uint8_t con_in() override {
        if (cur_.empty()) {
            if (presses_.empty()) do_break();
            shown.push_back(screen);
            cur_ = presses_.front();
            presses_.pop_front();
        }
        uint8_t k = static_cast<uint8_t>(cur_[0]);
        cur_.erase(0, 1);
        return k;
    }
    bool con_status() override { return !cur_.empty(); }
    void con_flush_input() override { cur_.clear(); }

private:
    std::deque<std::string> presses_;
    std::string cur_;
};

class Panels : public ::testing::Test {
protected:
    void SetUp() override {
        reset_core();
        dos::services = &dos;
    }
    void TearDown() override { dos::services = nullptr; }

    // A list stand-in: every row of the screen above the bottom line full of dots.
    void fill() {
        for (int r = 1; r < screenlines; ++r) {
            locate(static_cast<int16_t>(r), 1);
            putstr(std::string(80, '.').c_str());
        }
    }

    KeyDos dos;
};

// Columns a UTF-8 text takes on the screen.
int width(const std::string& u8) {
    int w = 0;
    for (std::size_t i = 0; i < u8.size();) {
        unsigned char c = static_cast<unsigned char>(u8[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(u8[i + k]) & 0x3F);
        w += sim::cp_width(cp);
        i += n;
    }
    return w;
}

std::string pad(const std::string& u8, int cols) { return u8 + std::string(std::max(0, cols - width(u8)), ' '); }

std::string rep(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Rows of a frame in the default line set, read back from the screen: a
// full-width piece is one character of two columns.
std::string top(int n, const std::string& gap) { return "┌" + rep("─", n) + gap + rep("─", n) + "┐"; }
std::string side(const std::string& inside) { return "│" + pad(inside, 36) + "│"; }
const std::string BOTTOM = "└" + rep("─", 18) + "┘";

// Checks the 40 columns of each row from `row` on against the expected rows.
void expect_rows(const sim::VScreen& s, int row, int col, const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(s.text(row + static_cast<int>(i), col, 40), rows[i]) << "row " << row + i;
}

const std::vector<std::string> HELP1 = {
    "SPACE TAB: ファイルにマークをします",
    "^E^X^S^D : カーソルを移動します",
    " R C : ページをめくったり戻します",
    " E X : アーカイブを解凍します",
    " A U : マークファイルをパックします",
    "  M  : アーカイブに移動パックします",
    "  Z  : 圧縮しないでパック",
    "  T  : 大移動. 再帰検索移動パック",
    "  B  : 全冷凍. 再帰検索パック",
    "  F  : 表示形式を変更します",
    "  V  : ディレクトリも表示に含めます",
    "  L  : wildcard等が入力できます",
    "  @  : アーカイバの選択",
    "  W  : すべてに mark をします",
    "  S  : ソート方法を選択します",
    "  P  : mark_file(s)をresponse_fileに",
    " RET : 書庫の中を表示.  pager起動",
};

const std::string HELPTITLE = "機能一覧  hit any key";

}  // namespace

TEST_F(Panels, HelpShowsTwoOverlappingPages) {
    fill();
    dos.type("\x1bq");  // any key turns the page, any key closes it
    helppanel(settings);
    EXPECT_EQ(dos.left(), 0u);
    ASSERT_EQ(dos.shown.size(), 2u);

    // Page 1: rows 3 to 21, columns 20 to 59; the title in the gap at column 30.
    const sim::VScreen& p1 = dos.shown[0];
    std::vector<std::string> rows = {top(2, "    " + HELPTITLE + "   ")};
    for (const std::string& l : HELP1) rows.push_back(side(l));
    rows.push_back(BOTTOM);
    expect_rows(p1, 3, 20, rows);
    EXPECT_EQ(p1.text(3, 30, 8), "機能一覧");
    EXPECT_EQ(p1.at(3, 30).attr, sim::sgr("33"));
    EXPECT_EQ(p1.at(3, 38).attr, sim::Attr{});
    EXPECT_EQ(p1.at(4, 22).attr, sim::Attr{});
    // The list around it is untouched.
    EXPECT_EQ(p1.row_text(2), std::string(80, '.'));
    EXPECT_EQ(p1.row_text(22), std::string(80, '.'));
    for (int r = 3; r <= 21; ++r) {
        EXPECT_EQ(p1.text(r, 1, 19), std::string(19, '.'));
        EXPECT_EQ(p1.text(r, 60, 21), std::string(21, '.'));
    }

    // Page 2: one row down and two columns right, over page 1.
    const sim::VScreen& p2 = dos.screen;
    rows = {top(2, "    " + HELPTITLE + "   "), side("  !  : MSDOSを起動します"), side("Q ESC: 終了します")};
    for (int i = 0; i < 15; ++i) rows.push_back(side(""));
    rows.push_back(BOTTOM);
    expect_rows(p2, 4, 22, rows);
    EXPECT_EQ(p2.at(4, 32).attr, sim::sgr("33"));
    // What is left of page 1: its top row and its left side.
    EXPECT_EQ(p2.text(3, 20, 40), rows[0]);
    for (int r = 4; r <= 20; ++r) EXPECT_EQ(p2.text(r, 20, 2), "│") << r;
    EXPECT_EQ(p2.text(21, 20, 2), "└");
    EXPECT_EQ(p2.row_text(23), std::string(80, '.'));
}

TEST_F(Panels, HelpTitleTakesTheConfiguredColour) {
    std::strcpy(ColorTable[HELPWINTITLE], "1;36");
    dos.type("ab");
    helppanel(settings);
    EXPECT_EQ(dos.shown[0].at(3, 30).attr, sim::sgr("1;36"));
    EXPECT_EQ(dos.screen.at(4, 32).attr, sim::sgr("1;36"));
}

TEST_F(Panels, ArchiveHelp) {
    fill();
    dos.type("x");
    archelppanel(settings);
    EXPECT_EQ(dos.left(), 0u);
    const std::vector<std::string> lines = {
        "SPACE TAB: ファイルにマークをします",
        "^E^X^S^D : カーソルを移動します",
        " R C : ページをめくったり戻します",
        " E X : アーカイブを解凍します",
        "  D  : 書庫内のファイルを削除します",
        "  F  : 表示形式を変更します",
        "L ESC: ファイル表示に戻ります",
        "  W  : すべてに mark をします",
        "  S  : ソート方法を選択します",
        "  P  : mark_file(s)をresponse_fileに",
        " RET : ページャーを起動します",
        "  T  : エディターを起動します",
        "  V  : ファイル情報を表示します",
        "  M  : kepoを起動します",
        "  !  : MSDOSを起動します",
        "  Q  : 終了します",
    };
    std::vector<std::string> rows = {top(1, "  archive機能一覧  hit any key  ")};
    for (const std::string& l : lines) rows.push_back(side(l));
    rows.push_back(BOTTOM);
    expect_rows(dos.screen, 3, 20, rows);
    EXPECT_EQ(dos.screen.at(3, 26).attr, sim::sgr("33"));
    EXPECT_EQ(dos.screen.row_text(21), std::string(80, '.'));
}

TEST_F(Panels, QuitPanelAsksAndReturnsTheKeyAsTyped) {
    struct Case {
        std::string key;
        uint16_t result;
    } cases[] = {
        {"y", 'y'}, {"Y", 'Y'}, {"\r", 0x0D}, {" ", ' '}, {"n", 'n'}, {"\x1b", 0x1B}, {std::string("\0\x48", 2), 0x0B},
    };
    for (const Case& c : cases) {
        dos.screen.clear();
        fill();
        dos.press(c.key);
        EXPECT_EQ(quitpanel(&settings), c.result);
        EXPECT_EQ(dos.left(), 0u);
    }
    expect_rows(dos.screen, 9, 20,
                {top(5, "  ＱＵＩＴ？？  "), side(" <yes     'Y' , CR , ' 'のどれかを>"),
                 side(" < no      その他どのキーでも     >"), BOTTOM});
    EXPECT_EQ(dos.screen.at(9, 34).attr, sim::sgr("33"));
    EXPECT_EQ(dos.screen.row_text(8), std::string(80, '.'));
    EXPECT_EQ(dos.screen.row_text(13), std::string(80, '.'));
}

TEST_F(Panels, QuitPanelBytesComeInTheirOrder) {
    clrbox(9, 20, 2);
    window(9, 20, 2, 12, settings);
    std::string expect = dos.take_out() + "\x1b[9;34H\x1b[33m" + sim::sj("ＱＵＩＴ？？") + "\x1b[0m" +
                         "\x1b[10;23H" + sim::sj("<yes     'Y' , CR , ' 'のどれかを>") + "\x1b[11;23H" +
                         sim::sj("< no      その他どのキーでも     >");
    dos.type("n");
    quitpanel(&settings);
    EXPECT_EQ(dos.take_out(), expect);
}

TEST_F(Panels, PanelsDrawInTheChosenLineSet) {
    Settings s = settings;
    s.lineset = 2;
    dos.type("n");
    quitpanel(&s);
    EXPECT_EQ(dos.screen.text(9, 20, 40), "[]----------  ＱＵＩＴ？？  ----------[]");
    EXPECT_EQ(dos.screen.text(12, 20, 40), "[]" + std::string(36, '-') + "[]");
}

namespace {

// Where the sort panel's cursor stands on a screen: 0 to 6 for the sort
// kinds, 7 for the reverse switch; -1 when nothing is highlighted, -2 when
// more than one item is.
int sortcursor(const sim::VScreen& s) {
    int found = -1;
    for (int k = 0; k < 8; ++k) {
        int row = k < 7 ? 11 + k : 19;
        sim::Attr want = sim::sgr(ColorTable[k < 7 ? SORTCURSORCOLOR : SORTREVERSE]);
        if (s.at(row, 25).attr == want) found = found == -1 ? k : -2;
    }
    return found;
}

void table(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        filetable[i] = FileEntry{};
        std::strcpy(filetable[i].name, names[i].c_str());
        filetable[i].size = static_cast<uint32_t>(100 * (i + 1));
    }
}

std::vector<std::string> names(std::size_t n) {
    std::vector<std::string> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(filetable[i].name);
    return v;
}

}  // namespace

TEST_F(Panels, SortPanelLayout) {
    fill();
    dos.type("\x1b");
    sortpanel(0, &settings);
    expect_rows(dos.screen, 5, 20,
                {top(4, "  SORTtype select   "),
                 side(""),
                 side("   sortします。EXSDでカーソル移動"),
                 side("   space, ret で選択します。"),
                 side("   Qで中断します。"),
                 side(""),
                 side("   名前でソート"),
                 side("   ディレクトリ付き名前でソート"),
                 side("   拡張子でソート"),
                 side("   サイズでソート"),
                 side("   日付でソート"),
                 side("   長さでソート"),
                 side("   ディレクトリ付き長さでソート"),
                 side(""),
                 side("   逆方向にソート しない"),
                 BOTTOM});
    EXPECT_EQ(dos.screen.at(5, 32).attr, sim::sgr("33"));
    // The cursor colour covers the item's text and its trailing blanks.
    EXPECT_EQ(dos.screen.at(11, 25).attr, sim::sgr("7;46"));
    EXPECT_EQ(dos.screen.at(11, 38).attr, sim::sgr("7;46"));
    EXPECT_EQ(dos.screen.at(11, 39).attr, sim::Attr{});
    EXPECT_EQ(dos.screen.at(12, 25).attr, sim::Attr{});
    EXPECT_EQ(dos.screen.at(19, 25).attr, sim::Attr{});
    EXPECT_EQ(dos.screen.row_text(4), std::string(80, '.'));
    EXPECT_EQ(dos.screen.row_text(21), std::string(80, '.'));
}

TEST_F(Panels, SortPanelCursor) {
    struct Case {
        const char* what;
        uint8_t kind, rev;
        std::string keys;
        std::vector<int> cursor;  // where the cursor stood at each key
        uint8_t kindafter, revafter;
    } cases[] = {
        {"unsorted starts on the first item", 0, 0, "\x1b", {0}, 0, 0},
        {"kind 1 starts on the first item", 1, 0, "\x1b", {0}, 1, 0},
        {"kind 7 starts on the last kind", 7, 0, "\x1b", {6}, 7, 0},
        {"up from the first item", 0, 0, "E\x1b", {0, 7}, 0, 0},
        {"down from the reverse switch", 0, 0, "EX\x1b", {0, 7, 0}, 0, 0},
        {"every up key", 4, 0, "\x05\x0b\x13\x08" "ES\x1b", {3, 2, 1, 0, 7, 6, 5}, 4, 0},
        {"every down key", 2, 0, "\x18\x0a\x04\x0c" "XD\x1b", {1, 2, 3, 4, 5, 6, 7}, 2, 0},
        {"lower-case keys", 0, 0, "exsdq", {0, 7, 0, 7, 0}, 0, 0},
        {"RET on the reverse switch flips it and stays", 0, 0, "E\r\r\r\x1b", {0, 7, 7, 7, 7}, 0, 1},
        {"SPACE flips it too", 0, 1, "E \x1b", {0, 7, 7}, 0, 0},
        {"other keys only redraw", 5, 0, "Z1\x1b", {4, 4, 4}, 5, 0},
        {"Q cancels", 2, 0, "XQ", {1, 2}, 2, 0},
    };
    for (const Case& c : cases) {
        reset_core();
        dos.shown.clear();
        kindofsort = c.kind;
        revsort = c.rev;
        dos.type(c.keys);
        sortpanel(0, &settings);
        EXPECT_EQ(dos.left(), 0u) << c.what;
        std::vector<int> seen;
        for (const sim::VScreen& s : dos.shown) seen.push_back(sortcursor(s));
        EXPECT_EQ(seen, c.cursor) << c.what;
        EXPECT_EQ(kindofsort, c.kindafter) << c.what;
        EXPECT_EQ(revsort, c.revafter) << c.what;
    }
}

TEST_F(Panels, SortPanelReverseSwitchText) {
    dos.type("E\r\r\x1b");
    sortpanel(0, &settings);
    ASSERT_EQ(dos.shown.size(), 4u);
    EXPECT_EQ(dos.shown[1].text(19, 25, 21), "逆方向にソート しない");
    EXPECT_EQ(dos.shown[2].text(19, 25, 21), "逆方向にソート する  ");
    EXPECT_EQ(dos.shown[3].text(19, 25, 21), "逆方向にソート しない");
    EXPECT_EQ(dos.shown[2].at(19, 25).attr, sim::sgr("7;42"));
    EXPECT_EQ(dos.shown[2].at(19, 45).attr, sim::sgr("7;42"));
}

TEST_F(Panels, SortPanelSortsOnlyWhenAKindIsChosen) {
    const std::vector<std::string> filled = {"C.TXT", "A.DOC", "B.C", "D.A"};
    struct Case {
        const char* what;
        uint8_t kind, rev;
        std::string keys;
        uint16_t count;
        uint8_t kindafter, revafter;
        std::vector<std::string> order;
    } cases[] = {
        {"RET on the first item sorts by name", 0, 0, "\r", 4, 1, 0, {"A.DOC", "B.C", "C.TXT", "D.A"}},
        {"SPACE chooses too", 0, 0, "XX ", 4, 3, 0, {"D.A", "B.C", "A.DOC", "C.TXT"}},
        {"size, smallest first", 0, 0, "XXX\r", 4, 4, 0, {"C.TXT", "A.DOC", "B.C", "D.A"}},
        {"only the first count entries", 0, 0, "\r", 2, 1, 0, {"A.DOC", "C.TXT", "B.C", "D.A"}},
        {"reverse flipped, then a kind", 0, 0, "E\rX\r", 4, 1, 1, {"D.A", "C.TXT", "B.C", "A.DOC"}},
        {"ESC keeps kind and order", 0, 0, "XX\x1b", 4, 0, 0, filled},
        {"a flip before ESC stays without a sort", 1, 0, "E\r\x1b", 4, 1, 1, filled},
        {"q keeps kind and order", 5, 0, "XXX\rq", 4, 5, 1, filled},
    };
    for (const Case& c : cases) {
        reset_core();
        table(filled);
        kindofsort = c.kind;
        revsort = c.rev;
        dos.type(c.keys);
        sortpanel(c.count, &settings);
        EXPECT_EQ(dos.left(), 0u) << c.what;
        EXPECT_EQ(kindofsort, c.kindafter) << c.what;
        EXPECT_EQ(revsort, c.revafter) << c.what;
        EXPECT_EQ(names(4), c.order) << c.what;
    }
}

// The directory list's keys H, ?, ESC and S, through the whole program.
class PanelKeys : public Panels {
protected:
    void SetUp() override {
        Panels::SetUp();
        dos.make_file('C', "B.TXT", std::string(300, 'b'));
        dos.make_file('C', "A.TXT", std::string(200, 'a'));
        dos.make_file('C', "C.TXT", std::string(100, 'c'));
    }
    int run(const char* option = nullptr) {
        char prog[] = "C:\\VSK.EXE";
        std::string opt = option ? option : "";
        char* argv[] = {prog, &opt[0], nullptr};
        return vsk_main(option ? 2 : 1, argv);
    }
};

namespace {

// The list rows (title line to the row above the bottom line) of two
// screens, cell by cell: characters and colours.
::testing::AssertionResult same_rows(const sim::VScreen& a, const sim::VScreen& b, int from, int to) {
    for (int r = from; r <= to; ++r)
        for (int c = 1; c <= 80; ++c)
            if (a.at(r, c).ch != b.at(r, c).ch || a.at(r, c).attr != b.at(r, c).attr)
                return ::testing::AssertionFailure()
                       << "row " << r << " column " << c << ":\n" << a.row_text(r) << "\n" << b.row_text(r);
    return ::testing::AssertionSuccess();
}

// Where each name stands in the first list row; npos when it is not there.
std::vector<std::size_t> positions(const sim::VScreen& s, const std::vector<std::string>& names) {
    std::vector<std::size_t> v;
    std::string row = s.row_text(2);
    for (const std::string& n : names) v.push_back(row.find(n));
    return v;
}

}  // namespace

TEST_F(PanelKeys, HelpKeysShowBothPagesAndTheListComesBack) {
    for (const char* key : {"H", "?", "h"}) {
        reset_core();
        dos.shown.clear();
        dos.screen.clear();
        dos.type(std::string(key) + "xyQ");
        EXPECT_EQ(run(), 0) << key;
        ASSERT_EQ(dos.shown.size(), 4u) << key;
        EXPECT_EQ(dos.shown[1].text(3, 30, 8), "機能一覧") << key;
        EXPECT_EQ(dos.shown[1].text(4, 22, 9), "SPACE TAB") << key;
        EXPECT_EQ(dos.shown[2].text(4, 32, 8), "機能一覧") << key;
        EXPECT_EQ(dos.shown[2].text(6, 24, 5), "Q ESC") << key;
        // The panels leave the key line alone; afterwards the list is as it was.
        EXPECT_EQ(dos.shown[2].row_text(24), dos.shown[0].row_text(24)) << key;
        EXPECT_TRUE(same_rows(dos.shown[3], dos.shown[0], 1, 23)) << key;
    }
}

TEST_F(PanelKeys, EscapeAsksAndOnlyYesEnds) {
    struct Case {
        std::string answer;
        bool ends;
    } cases[] = {
        {"y", true}, {"Y", true}, {"\r", true}, {" ", true}, {"n", false}, {"q", false}, {"\x1b", false},
    };
    for (const Case& c : cases) {
        reset_core();
        dos.shown.clear();
        dos.screen.clear();
        dos.drop();
        dos.type("\x1b" + c.answer + "Q");
        EXPECT_EQ(run(), 0);
        ASSERT_GE(dos.shown.size(), 2u) << "answer " << int(c.answer[0]);
        EXPECT_EQ(dos.shown[1].text(9, 34, 12), "ＱＵＩＴ？？");
        if (c.ends) {
            EXPECT_EQ(dos.left(), 1u) << "answer " << int(c.answer[0]);  // the Q was never read
        } else {
            EXPECT_EQ(dos.left(), 0u) << "answer " << int(c.answer[0]);
            ASSERT_EQ(dos.shown.size(), 3u);
            EXPECT_TRUE(same_rows(dos.shown[2], dos.shown[0], 1, 23));
        }
    }
}

TEST_F(PanelKeys, SortKeyResortsTheShownListAndKeepsTheCursorCell) {
    // By name at start; the cursor moved to the second cell; then by size.
    dos.type("\x04" "SXXX\rQ");
    EXPECT_EQ(run("/N"), 0);
    ASSERT_EQ(dos.shown.size(), 7u);
    std::vector<std::string> n = {"A.TXT", "B.TXT", "C.TXT"};
    std::vector<std::size_t> before = positions(dos.shown[0], n), after = positions(dos.shown[6], n);
    EXPECT_LT(before[0], before[1]);
    EXPECT_LT(before[1], before[2]);
    EXPECT_LT(after[2], after[0]);  // C.TXT 100 bytes, A.TXT 200, B.TXT 300
    EXPECT_LT(after[0], after[1]);
    EXPECT_EQ(kindofsort, 4);
    EXPECT_EQ(dos.shown[2].text(5, 32, 15), "SORTtype select");
    // The cursor is still on the second cell, now A.TXT; the panel is gone.
    EXPECT_EQ(dos.shown[6].text(2, 18, 5), "A.TXT");
    EXPECT_EQ(dos.shown[6].at(2, 18).attr, sim::sgr(ColorTable[CURSORCOLOR]));
    EXPECT_NE(dos.shown[6].at(2, 2).attr, sim::sgr(ColorTable[CURSORCOLOR]));
    EXPECT_TRUE(same_rows(dos.shown[6], dos.shown[0], 3, 24));
}

TEST_F(PanelKeys, SortPanelEscapeKeepsTheList) {
    dos.type("SXX\x1bQ");
    EXPECT_EQ(run("/N"), 0);
    ASSERT_EQ(dos.shown.size(), 5u);
    EXPECT_EQ(kindofsort, 1);
    EXPECT_TRUE(same_rows(dos.shown[4], dos.shown[0], 1, 24));
}
