// The DOS services on Linux: the terminal (screen bytes to standard error's
// terminal through the terminal driver, keys from standard input), files
// through the drive table (one drive, C:, whose root is "/"), programs,
// the environment and the break (SIGINT, SIGTERM, SIGHUP).
//
// The terminal is handed back as it was on every way out: normal end, the
// break, around outside programs, and every signal that ends the process
// (restored in the handler, then the signal's own end). Ctrl-Z and SIGTSTP
// suspend Velsko with the terminal restored; on continuing, and on a resize,
// the screen is drawn again from the host's mirror of it. A terminal
// smaller than the program's screen shows a one-line message instead.
//
// The class is defined in four files along its seams: terminal.cpp (raw
// mode, the signals, suspending, the screen's start and size, the width
// probe, the screen bytes, the break), console.cpp (key reading and line
// input), programs.cpp (finding and running outside programs) and
// linuxdos.cpp (the set-up, the environment, the work space, the end);
// terminal.h holds what they share.
#pragma once

#include <termios.h>

#include <deque>
#include <string>

#include "catalog.h"
#include "hostfiles.h"
#include "keydecode.h"
#include "screenmirror.h"
#include "termout.h"
#include "termscreen.h"
#include "workspace.h"

namespace host {

class LinuxDos : public HostFiles {
public:
    LinuxDos();
    ~LinuxDos() override;

    // Linux lifts the DOS limits: a list holds up to a million entries,
    // sizes are 64-bit, names are shown whole as far as the terminal's
    // width allows.
    dos::Reach reach() override;
    // The terminal's size; a change of it is told to the program as the
    // extended key 0x00 0xFF at its next key wait.
    bool screen_size(int& rows, int& cols) override;
    static constexpr uint32_t ENTRIES = 1000000;

    uint16_t devinfo(int handle) override;
    void con_out(uint8_t byte) override;
    void con_flush() override;
    uint8_t con_in() override;
    bool con_status() override;
    void con_flush_input() override;
    void line_input(uint8_t* record) override;
    void read_line(std::string& line, std::size_t cap) override;
    void std_out(const char* bytes, std::size_t n) override;
    void std_err(const char* bytes, std::size_t n) override;
    void last_word(const char* text, const char* path) override;
    void mouse(bool on) override;
    bool mouse_event(dos::MouseEvent& e) override;
    bool getenv(const char* name, std::string& out) override;
    int run_program(const std::string& program, const std::vector<dos::CmdLine>& args) override;
    int run_command(const dos::CmdLine& cmd) override;
    void set_break_handler(void (*handler)()) override;
    [[noreturn]] void terminate(int code) override;
    // $XDG_CONFIG_HOME/velsko/vsk.cfg, else ~/.config/velsko/vsk.cfg, when
    // it is a file.
    bool user_config(std::string& path) override;
    // The copies of members go into the process's private directory
    // (workspace.h), removed on every way out.
    bool work_space(std::string& out) override;
    void drop_space(const char* dir) override;

    // The terminal's own state back, as it was at the start.
    void restore_terminal();
    // Asks the terminal how wide it draws ambiguous-width characters (unless
    // VSK_AMBIWIDTH says), once: early, so that the answer is there when
    // the first screen goes out. The screen's start asks if nobody did.
    void ask_width();
    // How wide the terminal draws East Asian ambiguous-width characters,
    // 1 or 2 (VSK_AMBIWIDTH, else asked of the terminal at start-up).
    int ambiguous_width() const { return term_.ambiguous_wide() ? 2 : 1; }
    // Directory of the adapter commands, searched after PATH; the lister
    // of the archive kinds libarchive reads is its UNPACK.
    // The texts in the user's language, from the catalogs in `dir`.
    void set_catalog_dir(const std::string& dir) {
        catalog_.set_dir(dir);
        catalog_.choose(nullptr);
    }
    const char* translate(const char* original) override { return catalog_.translate(original); }
    void language(const char* name) override { catalog_.choose(name); }
    void set_adapter_dir(const std::string& dir) {
        adapters_ = dir;
        set_lister(dir.empty() ? std::string() : dir + "/UNPACK");
    }
    // The host form of one argument or command-line piece.
    std::string host_piece(const dos::Piece& p);
    // The line said when the program `name` cannot be found: for a DOS
    // archiver word, where its adapter belongs and how to get it.
    std::string missing_line(const std::string& name) const;

private:
    Catalog catalog_;
    TermOut term_;
    KeyDecoder dec_;
    std::string outbuf_;
    std::string raw_;
    std::deque<uint8_t> keys_;
    bool tty_in_ = false;
    bool raw_mode_ = false;
    bool have_termios_ = false;
    bool eof_ = false;
    bool mouse_wanted_ = false;  // the program asked for the mouse
    struct termios saved_{};
    void (*brk_)() = nullptr;
    std::string adapters_;
    WorkSpaces spaces_;
    std::string last_words_;  // lines for the terminal's own screen at the end
    bool start_writable_ = true;  // the start directory can take work files

    ScreenMirror mirror_;
    TermScreen screen_{mirror_, term_};  // what the terminal is sent of the mirror
    bool started_ = false;      // the screen is in use (the first console output came)
    bool small_ = false;        // the terminal is too small: the message stands instead
    bool small_shown_ = false;  // ... and it is on the terminal now
    int shown_need_ = 0;        // ... saying the program needs this many rows
    int term_rows_ = 24, term_cols_ = 80;
    int told_rows_ = 0, told_cols_ = 0;  // the size screen_size() last gave the program
    // Queues the resize key when the terminal's size is not the one the
    // program was last given.
    void tell_size();
    bool probe_pending_ = false;  // the terminal's answer to the width question is awaited
    bool probe_peeked_ = false;
    bool width_asked_ = false;   // ... and was looked for before the first screen went out
    long long probe_deadline_ = 0;

    void raw_on(bool force = false);
    void screen_start();
    // Reads the terminal's size; shows the message when it is too small,
    // draws the screen again when `redraw` or when it has just become large
    // enough.
    void update_size(bool redraw);
    void show_small();
    void repaint();
    // Writes what the program has drawn; `place` leaves the cursor and the
    // attributes as the program has them, for an outside program or the
    // shell.
    void flush_screen(bool place);
    // The width question's answer, if it has come, taken without waiting;
    // true when key bytes came with it.
    bool peek_probe_reply();
    void take_probe_reply(bool redraw = true);
    // Ctrl-Z (group: the whole process group, as the terminal would) or
    // SIGTSTP: the terminal restored, stopped, then taken back and redrawn.
    void suspend(bool group);
    void resume();
    // Acts on the signals noted since the last look.
    void handle_signals();
    // Reads more key bytes; waits up to timeout_ms (-1: until a key).
    // Runs the break on Ctrl-C, a signal or the end of the input.
    void fill(int timeout_ms);
    void check_break();
    [[noreturn]] void do_break();
    std::string find_program(const std::string& name);
    // `own_screen`: the program is an interactive shell, given the
    // terminal's own screen rather than the alternate one.
    int run_argv(const std::vector<std::string>& argv, bool via_path, bool own_screen = false);
    bool wait_program(pid_t pid, int& status);
};

}  // namespace host
