// What the terminal is sent of the screen: only the changes, yet a real
// terminal emulator (libvterm) shows after every flush what the mirror
// holds and what a full redraw of the mirror shows on a fresh terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../../src/core/startup/startup.h"
#include "../../src/host/screenmirror.h"
#include "../../src/host/termout.h"
#include "../../src/host/termscreen.h"
#include "../support/emulator.h"
#include "../sim/fixture.h"

using sim::sj;

namespace {

// The attribute parameters a look of the mirror's cell has on libvterm.
struct MirrorAttr {
    int fg = -1, bg = -1;
    bool bold = false, underline = false, reverse = false, blink = false;
};

MirrorAttr parse_attr(const std::string& params) {
    MirrorAttr a;
    std::size_t i = 0;
    while (i <= params.size() && !params.empty()) {
        std::size_t j = params.find(';', i);
        if (j == std::string::npos) j = params.size();
        int n = std::atoi(params.substr(i, j - i).c_str());
        if (n == 1) a.bold = true;
        else if (n == 4) a.underline = true;
        else if (n == 5) a.blink = true;
        else if (n == 7) a.reverse = true;
        else if (n >= 30 && n <= 37) a.fg = n - 30;
        else if (n >= 40 && n <= 47) a.bg = n - 40;
        i = j + 1;
    }
    return a;
}

// The terminal bytes of a full redraw of the mirror on a fresh terminal.
std::string full_redraw(const host::ScreenMirror& m) {
    host::TermOut t;
    std::string out;
    for (char c : m.repaint()) t.put(static_cast<uint8_t>(c), out);
    t.finish(out);
    return out;
}

// Checks that the emulator shows what the mirror holds: the same as a
// full redraw shows, cell by cell, the cursor where the mirror has it
// (while it is visible) and as visible; the ASCII characters and the
// attributes of the cells as the mirror has them.
void expect_shows_mirror(const test::Emulator& term, const host::ScreenMirror& m, const std::string& what) {
    test::Emulator fresh(m.rows(), m.cols());
    fresh.feed(full_redraw(m));
    int bad = 0;
    for (int r = 1; r <= m.rows() && bad < 5; ++r) {
        for (int c = 1; c <= m.cols() && bad < 5; ++c) {
            if (term.look(r, c) != fresh.look(r, c)) {
                ADD_FAILURE() << what << ": cell " << r << "," << c << " shows " << term.look(r, c)
                              << ", a full redraw " << fresh.look(r, c);
                ++bad;
            }
            uint16_t code = m.code_at(r, c);
            if (code > ' ' && code < 0x7F) {
                MirrorAttr a = parse_attr(m.attr_at(r, c));
                char want[96];
                std::snprintf(want, sizeof want, "U+%04X w=1 fg=%s bg=%s b%d u%d r%d k%d s0", code,
                              a.fg < 0 ? "default" : std::to_string(a.fg).c_str(),
                              a.bg < 0 ? "default" : std::to_string(a.bg).c_str(), a.bold, a.underline, a.reverse,
                              a.blink);
                if (term.look(r, c) != want) {
                    ADD_FAILURE() << what << ": cell " << r << "," << c << " shows " << term.look(r, c)
                                  << ", the mirror has " << want;
                    ++bad;
                }
            }
        }
    }
    EXPECT_EQ(term.visible(), m.cursor_visible()) << what;
    if (m.cursor_visible()) {
        EXPECT_EQ(term.cur_row(), m.cur_row()) << what;
        EXPECT_EQ(term.cur_col(), m.cur_col()) << what;
    }
}

// The program's side of a test: its bytes into the mirror through the
// screen writer, the writer's bytes into the emulator; `sent` counts them.
struct Pipe {
    host::ScreenMirror mirror;
    host::TermOut term;
    host::TermScreen screen{mirror, term};
    test::Emulator emu{24, 80};
    std::size_t sent = 0;

    void put(const std::string& program) {
        std::string out;
        for (char c : program) screen.put(static_cast<uint8_t>(c), out);
        emit(out);
    }
    void flush(bool place = false) {
        std::string out;
        screen.flush(out, place);
        emit(out);
    }
    void emit(const std::string& out) {
        sent += out.size();
        emu.feed(out);
    }
};

// Random program output: positioned text of every kind the program draws
// (ASCII, double-byte characters, box pieces, half-width kana, line codes,
// typed characters that Shift_JIS lacks), colours, erasures, cursor moves
// and visibility, bells, scrolling; flushed at random points, sometimes
// drawn whole again, sometimes handed to an outside program.
TEST(TermScreen, RandomDrawingShowsWhatTheMirrorHolds) {
    std::mt19937 rng(20261220);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::vector<std::string> texts = {
        "F0001.TXT", "README.TXT   ", "x", "   ", sj("仕様書.txt"), sj("日本語のと~"), sj("ｱｲｳ"),
        "\x84\xA1\x84\x9F\x84\xA2", "\x86\xA2\x86\xAE", "\x01\x06\x02", sj("résumé"), sj("€a"), sj("é"),
        sj("○※→αЖ"), "\x81",
    };
    const std::vector<std::string> colours = {"0", "7;46", "37", "33", "36", "7", "7;42", "44", "1", "4", "0;35", "45"};
    for (int round = 0; round < 40; ++round) {
        Pipe p;
        p.put("\x1b[>5h\x1b[2J");
        bool passing = false;  // an outside program wrote; the program has not cleared since
        for (int step = 0; step < 400; ++step) {
            std::string s;
            switch (pick(12)) {
            case 0: case 1: case 2:
                s = "\x1b[" + std::to_string(1 + pick(24)) + ";" + std::to_string(1 + pick(80)) + "H";
                break;
            case 3: case 4: case 5: s = texts[static_cast<std::size_t>(pick(static_cast<int>(texts.size())))]; break;
            case 6: s = "\x1b[" + colours[static_cast<std::size_t>(pick(static_cast<int>(colours.size())))] + "m"; break;
            case 7: s = pick(3) == 0 ? "\x1b[J" : pick(2) ? "\x1b[0K" : "\x1b[" + std::to_string(pick(3)) + "K"; break;
            case 8: s = pick(2) ? "\r\n" : "\b"; break;
            case 9: s = pick(3) == 0 ? "\x07" : pick(2) ? "\x1b[>5l" : "\x1b[>5h"; break;
            case 10: s = pick(8) == 0 ? "\x1b[2J" : "\x1b[24;75H" + std::string("LHA      "); break;
            default: s = "\x1b[" + std::to_string(1 + pick(24)) + ";1H" + std::string(static_cast<std::size_t>(pick(81)), ' ');
            }
            if (pick(30) == 0) {
                // Every row drawn again in full, as the list does after the
                // pager: the terminal shows the mirror again from there on.
                s = "\x1b[0m";
                for (int r = 1; r <= 24; ++r) {
                    std::string row = texts[static_cast<std::size_t>(pick(static_cast<int>(texts.size())))];
                    s += "\x1b[" + std::to_string(r) + ";1H" + row + "\x1b[0K";
                }
                passing = false;
            }
            if (s == "\x1b[2J") passing = false;
            p.put(s);
            int event = pick(40);
            if (event < 8) {
                p.flush();
            } else if (event == 8) {
                std::string out;
                p.screen.redraw(out);
                p.emit(out);
                passing = false;
            } else if (event == 9) {
                p.flush(true);
                p.screen.hand_over();
                p.emu.feed("\x1b[0m\r\nan outside program\x1b[1;31m writes here\r\n");
                passing = true;
            } else {
                continue;
            }
            if (!passing)
                expect_shows_mirror(p.emu, p.mirror, "round " + std::to_string(round) + " step " + std::to_string(step));
            if (HasFailure()) return;
        }
    }
}

// The real program on the simulated DOS: a long random key sequence in a
// directory of Japanese, accented and long names over several pages; after
// every key the emulator shows what the mirror holds, and the bytes sent
// are far fewer than the program's own.
class CoreKeys : public sim::SimDos {
public:
    CoreKeys(const std::string& drives, int) : SimDos(drives, 24) {}
    Pipe pipe;
    std::size_t program_bytes = 0;
    int waits = 0;

    void con_out(uint8_t byte) override {
        SimDos::con_out(byte);
        ++program_bytes;
        pipe.put(std::string(1, static_cast<char>(byte)));
    }
    uint8_t con_in() override {
        // A key is awaited: the terminal is brought up to date first.
        pipe.flush();
        expect_shows_mirror(pipe.emu, pipe.mirror, "key " + std::to_string(waits));
        if (::testing::Test::HasFailure()) throw sim::SimExit{99};
        ++waits;
        return SimDos::con_in();
    }
    bool con_status() override {
        pipe.flush();
        return SimDos::con_status();
    }
    int run_program(const std::string& program, const std::vector<dos::CmdLine>& args) override {
        pipe.flush(true);
        pipe.screen.hand_over();
        return SimDos::run_program(program, args);
    }
    int run_command(const dos::CmdLine& cmd) override {
        pipe.flush(true);
        pipe.screen.hand_over();
        return SimDos::run_command(cmd);
    }
};

class TermScreenCore : public sim::SimTestOn<CoreKeys> {};

TEST_F(TermScreenCore, RandomKeysShowWhatTheMirrorHolds) {
    dos.make_file('C', "BIN/VSK.EXE");
    for (int i = 1; i <= 230; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "W/F%04d.TXT", i);
        dos.make_file('C', n, std::string(static_cast<std::size_t>(i), 'x'));
    }
    for (const char* n : {u8"W/仕様書.txt", u8"W/日本語のとても長いファイル名.txt", u8"W/résumé.doc", u8"W/ｶﾀｶﾅ.TXT",
                          u8"W/○※→.txt", "W/averyverylongfilename.txt"})
        dos.make_file('C', n, "abc");
    dos.make_dir('C', "W/DOC");
    dos.make_dir('C', u8"W/ソース");
    // The keys of the list, its sort panel, the help and the quit question,
    // never one that quits or types a line.
    const std::vector<std::string> keys = {
        std::string("\0P", 2), std::string("\0H", 2), std::string("\0K", 2), std::string("\0M", 2),
        std::string("\0Q", 2), std::string("\0I", 2), " ", "\t", "w", "f", "v", "/", "@", "s", "\r",
        " ", "h", "?", "\x1bn", "n", "c", "r",
    };
    std::mt19937 rng(19);
    std::string seq;
    for (int i = 0; i < 600; ++i) seq += keys[rng() % keys.size()];
    dos.keys(seq + "q");
    std::string a0 = "C:\\BIN\\VSK.EXE", a1 = "/V", a2 = "C:\\W";
    char* av[] = {&a0[0], &a1[0], &a2[0], nullptr};
    try {
        vsk_main(3, av);
    } catch (const sim::SimExit&) {
    }
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(dos.waits, 500);
    // The same screens in fewer bytes than the program wrote.
    EXPECT_LT(dos.pipe.sent * 2, dos.program_bytes) << dos.pipe.sent << " of " << dos.program_bytes;
}

// The bytes of the usual keys: a page turn writes only the characters that
// differ, the cursor key two cells' attributes, each in one colour change
// per run and no repeated state.
TEST(TermScreen, APageTurnSendsOnlyWhatChanged) {
    Pipe p;
    auto page = [](int first, int cursor) {
        std::string s = "\x1b[1;1H\x1b[7m Velsko \x1b[7;42m <page " + std::to_string(first / 110 + 1) + "/10> \x1b[0m\x1b[0K";
        for (int row = 0; row < 22; ++row) {
            s += "\x1b[" + std::to_string(row + 2) + ";1H";
            for (int col = 0; col < 5; ++col) {
                int n = first + row * 5 + col;
                char name[16];
                std::snprintf(name, sizeof name, "F%04d.TXT   ", n);
                s += std::string(" ") + (n == cursor ? "\x1b[7;46m" : "\x1b[37m") + name + "\x1b[0m   ";
            }
        }
        return s;
    };
    p.put("\x1b[>5h\x1b[2J" + page(1, 1));
    p.flush();
    expect_shows_mirror(p.emu, p.mirror, "page 1");
    std::size_t before = p.sent;
    p.put(page(111, 111));
    p.flush();
    expect_shows_mirror(p.emu, p.mirror, "page 2");
    std::size_t turn = p.sent - before;
    // 221 characters differ: the page number and two digits of each name.
    EXPECT_GE(turn, 221u);
    EXPECT_LE(turn, 900u);
    before = p.sent;
    p.put("\x1b[2;1H \x1b[37mF0111.TXT   \x1b[0m   \x1b[3;1H \x1b[7;46mF0116.TXT   \x1b[0m   ");
    p.flush();
    expect_shows_mirror(p.emu, p.mirror, "cursor down");
    EXPECT_LE(p.sent - before, 50u);
    // Nothing drawn differently: nothing sent.
    before = p.sent;
    p.put(page(111, 116));
    p.flush();
    EXPECT_EQ(p.sent, before);
}

}  // namespace

namespace {

// A terminal that answers late that it draws ambiguous-width characters
// two columns wide: only what they moved is drawn again, at the new width.
TEST(TermScreen, ALateWideAnswerRedrawsWhatAmbiguousCharactersMoved) {
    Pipe p;
    // A list screen: no ambiguous-width character at all.
    p.put("\x1b[>5h\x1b[2J\x1b[1;1H\x1b[7m Velsko \x1b[0m\x1b[2;2HF0001.TXT\x1b[24;1H" + sj("AU圧縮 EX解凍"));
    p.flush();
    p.term.set_ambiguous_wide(true);
    ASSERT_TRUE(p.screen.widened());
    std::size_t before = p.sent;
    p.flush();
    EXPECT_EQ(p.sent, before);
    // A frame piece on row 5 (and its row having run over into row 6).
    p.put("\x1b[5;3Hab\x84\xA1" "cd\x1b[6;1Hnext\x1b[7;1Hkept");
    p.flush();
    ASSERT_TRUE(p.screen.widened());
    std::string out;
    p.screen.flush(out, false);
    EXPECT_NE(out.find("\x1b[5;5H"), std::string::npos) << testing::PrintToString(out);
    EXPECT_NE(out.find("\xe2\x94\x8c"), std::string::npos) << testing::PrintToString(out);  // the piece, two columns
    EXPECT_NE(out.find("next"), std::string::npos) << testing::PrintToString(out);
    EXPECT_EQ(out.find("kept"), std::string::npos) << testing::PrintToString(out);
    EXPECT_EQ(out.find("ab"), std::string::npos) << testing::PrintToString(out);
    // One on the bottom row: the whole screen again.
    p.put("\x1b[24;70H\x84\xA1");
    p.flush();
    EXPECT_FALSE(p.screen.widened());
}

}  // namespace
