// The pop-up panels: the help panels of the two lists, the quit question
// and the sort-kind selection. Each is drawn over the list without saving
// what it covers (blank the area, frame, title, contents, then a key);
// the calling loop redraws the list afterwards. The panels keep no state;
// sortpanel changes kindofsort and revsort and reorders the file table.
#include <cstring>
#include <iterator>

#include "../../dos/dos.h"
#include "console.h"
#include "../msg.h"
#include "../filelist/keys.h"
#include "../../text/sjis.h"
#include "../filelist/sort.h"
#include "../settings.h"

namespace {

// Where the panels stand: at their places of the 80-column screen, and on
// a wider terminal in its middle, across and down, so that they sit over
// the middle of the list.
int16_t R(int row) {
    int off = screencols > 80 && screenlines > 24 ? (screenlines - 24) / 2 : 0;
    return static_cast<int16_t>(row + off);
}
int16_t C(int col) {
    int off = screencols > 80 ? (screencols - 80) / 2 : 0;
    return static_cast<int16_t>(col + off);
}

// One panel's lines, written one under another from a starting cell.
template <std::size_t N>
void putlines(int16_t row, int16_t col, const Msg (&lines)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        locate(static_cast<int16_t>(row + i), col);
        putstr(tr(lines[i]));
    }
}

template <std::size_t N>
void putlines(int16_t row, int16_t col, const char* const (&lines)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        locate(static_cast<int16_t>(row + i), col);
        putstr(lines[i]);
    }
}

// Blank area, frame and coloured title: the start every panel shares.
void openpanel(int16_t row, int16_t col, uint8_t lines, int titlewidth, const Settings& s, int16_t titlecol,
               ColorSlot color, const char* title, const char* after = "") {
    clrbox(row, col, lines);
    window(row, col, lines, titlewidth, s);
    locate(row, titlecol);
    setcolor(ColorTable[color]);
    putstr(title);
    putstr("\x1b[0m");
    putstr(after);
}

const char HITKEY[] = "  hit any key";
const Msg HELPTITLE = MSG("機能一覧");

const Msg helppage1[] = {
    MSG("SPACE TAB: ファイルにマークをします"),
    MSG("^E^X^S^D : カーソルを移動します"),
    MSG(" R C : ページをめくったり戻します"),
    MSG(" E X : アーカイブを解凍します"),
    MSG(" A U : マークファイルをパックします"),
    MSG("  M  : アーカイブに移動パックします"),
    MSG("  Z  : 圧縮しないでパック"),
    MSG("  T  : 大移動. 再帰検索移動パック"),
    MSG("  B  : 全冷凍. 再帰検索パック"),
    MSG("  F  : 表示形式を変更します"),
    MSG("  V  : ディレクトリも表示に含めます"),
    MSG("  L  : wildcard等が入力できます"),
    MSG("  @  : アーカイバの選択"),
    MSG("  W  : すべてに mark をします"),
    MSG("  S  : ソート方法を選択します"),
    MSG("  P  : mark_file(s)をresponse_fileに"),
    MSG(" RET : 書庫の中を表示.  pager起動"),
};
static_assert(std::size(helppage1) == 17, "page 1 fills the 17 inner rows");

const Msg helppage2[] = {
    MSG("  !  : MSDOSを起動します"),
    MSG("Q ESC: 終了します"),
};

// The file work of the platforms that have it.
const char* const helppage3[] = {
    "SPACE TAB: marks a directory too",
    "F5   Y : copy (marked, else cursor)",
    "F6   N : move; one entry: rename",
    "F7   K : make a directory",
    "F8   D : delete to the trash",
    "S-F8 G : delete for good (asks 2x)",
    "  J    : jump to a name; J again:",
    "         the next one, ESC: back",
};

const Msg archelp[] = {
    MSG("SPACE TAB: ファイルにマークをします"),
    MSG("^E^X^S^D : カーソルを移動します"),
    MSG(" R C : ページをめくったり戻します"),
    MSG(" E X : アーカイブを解凍します"),
    MSG("  D  : 書庫内のファイルを削除します"),
    MSG("  F  : 表示形式を変更します"),
    MSG("L ESC: ファイル表示に戻ります"),
    MSG("  W  : すべてに mark をします"),
    MSG("  S  : ソート方法を選択します"),
    MSG("  P  : mark_file(s)をresponse_fileに"),
    MSG(" RET : ページャーを起動します"),
    MSG("  T  : エディターを起動します"),
    MSG("  V  : ファイル情報を表示します"),
    MSG("  M  : kepoを起動します"),
    MSG("  !  : MSDOSを起動します"),
    MSG("  Q  : 終了します"),
};
static_assert(std::size(archelp) == 16, "the archive help fills its 16 inner rows");

// The seven sort kinds, in the order of their kind numbers 1 to 7.
const Msg sortitems[] = {
    MSG("名前でソート  "),
    MSG("ディレクトリ付き名前でソート  "),
    MSG("拡張子でソート"),
    MSG("サイズでソート"),
    MSG("日付でソート  "),
    MSG("長さでソート  "),
    MSG("ディレクトリ付き長さでソート  "),
};
constexpr int SORTKINDS = static_cast<int>(std::size(sortitems));
static_assert(SORTKINDS == 7, "seven sort kinds");
constexpr int REVERSEITEM = SORTKINDS;  // the cursor position of the reverse switch

// A text in the user's language, as wide as the original at least: a
// shorter translation is filled with blanks, so that a cursor bar or a
// switch word covers the same cells in every language. Shift_JIS bytes
// are cells (a double-byte character is two cells wide).
void putwide(const Msg& m) {
    const char* t = tr(m);
    putstr(t);
    for (std::size_t n = std::strlen(t), w = std::strlen(m.sjis); n < w; ++n) putbyte(' ');
}

void drawsortitems(int cursor) {
    for (int k = 0; k < SORTKINDS; ++k) {
        locate(R(11 + k), C(25));
        if (k == cursor) setcolor(ColorTable[SORTCURSORCOLOR]);
        putwide(sortitems[k]);
        putstr("\x1b[0m");
    }
    locate(R(19), C(25));
    if (cursor == REVERSEITEM) setcolor(ColorTable[SORTREVERSE]);
    putwide(MSG("逆方向にソート"));
    putwide(revsort ? MSG(" する  ") : MSG(" しない"));
    putstr("\x1b[0m");
}

}  // namespace

void helppanel(Settings s) {
    openpanel(R(3), C(20), 17, 22, s, C(30), HELPWINTITLE, tr(HELPTITLE), HITKEY);
    putlines(R(4), C(22), helppage1);
    Getch();
    // The second page lies one row down and two columns right, over the first.
    openpanel(R(4), C(22), 17, 22, s, C(32), HELPWINTITLE, tr(HELPTITLE), HITKEY);
    putlines(R(5), C(24), helppage2);
    Getch();
    if (!dos::services->reach().filework) return;
    openpanel(R(5), C(24), 17, 22, s, C(34), HELPWINTITLE, tr(HELPTITLE), HITKEY);
    putlines(R(6), C(26), helppage3);
    Getch();
}

void archelppanel(Settings s) {
    openpanel(R(3), C(20), 16, 28, s, C(26), HELPWINTITLE, TR("archive機能一覧"), HITKEY);
    putlines(R(4), C(22), archelp);
    Getch();
}

uint16_t quitpanel(const Settings* s) {
    openpanel(R(9), C(20), 2, 12, *s, C(34), QUITWINTITLE, TR("ＱＵＩＴ？？"));
    locate(R(10), C(23));
    putstr(TR("<yes     'Y' , CR , ' 'のどれかを>"));
    locate(R(11), C(23));
    putstr(TR("< no      その他どのキーでも     >"));
    return Getch();
}

void sortpanel(uint32_t count, const Settings* s) {
    openpanel(R(5), C(20), 14, 16, *s, C(32), SORTWINTITLE, "SORTtype select");
    locate(R(7), C(25));
    putstr(TR("sortします。EXSDでカーソル移動"));
    locate(R(8), C(25));
    putstr(TR("space, ret で選択します。"));
    locate(R(9), C(25));
    putbyte(keytab[K_QUIT]);
    putstr(TR("で中断します。"));

    // Sort kind 0 (unsorted) has no item of its own: start on the first.
    int i = kindofsort > 0 ? kindofsort - 1 : 0;
    for (;;) {
        drawsortitems(i);
        uint16_t c = static_cast<uint16_t>(asciiupper(Getch()));
        if (c == keytab[K_CTRLE] || c == KEY_UP || c == keytab[K_CTRLS] || c == KEY_LEFT ||
            c == keytab[K_SORTUP_E] || c == keytab[K_SORTUP_S]) {
            i = i == 0 ? REVERSEITEM : i - 1;
        } else if (c == keytab[K_CTRLX] || c == KEY_DOWN || c == keytab[K_CTRLD] || c == KEY_RIGHT ||
                   c == keytab[K_SORTDOWN_X] || c == keytab[K_SORTDOWN_D]) {
            i = i == REVERSEITEM ? 0 : i + 1;
        } else if (c == ' ' || c == '\r') {
            if (i == REVERSEITEM) {
                revsort = !revsort;
            } else {
                kindofsort = static_cast<uint8_t>(i + 1);
                sorttable(count);
                return;
            }
        } else if (c == keytab[K_QUIT] || c == keytab[K_ESC]) {
            return;
        }
    }
}
