// The terminal: raw mode and its restoring on every way out, the signals,
// suspending and resuming, the screen's start, its size and the width
// probe, the screen bytes and the break.
#include "linuxdos.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal.h"

namespace host {

using namespace term;

namespace term {

volatile sig_atomic_t g_signal = 0;  // SIGINT, SIGTERM, SIGHUP, SIGQUIT: the break
volatile sig_atomic_t g_signal_tty = 0;  // that one came from the terminal, to its whole foreground group
volatile sig_atomic_t g_program = 0;     // an outside program runs
volatile sig_atomic_t g_tstp = 0, g_cont = 0, g_winch = 0;
volatile sig_atomic_t g_screen = 0;
volatile sig_atomic_t g_alt = 0;
struct termios g_saved;

long long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

void write_all(int fd, const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
        ssize_t r = ::write(fd, s.data() + off, s.size() - off);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        off += static_cast<std::size_t>(r);
    }
}

}  // namespace term

namespace {

LinuxDos* g_self = nullptr;

// A Ctrl-C typed while an outside program runs is that program's own
// break: the terminal gave it to the program too. Any other break signal,
// wherever it came from, ends Velsko (the first one counts).
void on_signal(int sig, siginfo_t* info, void*) {
    bool tty = info && info->si_code == SI_KERNEL;
    if (g_program && sig == SIGINT && tty) return;
    if (g_signal) return;
    g_signal_tty = tty;
    g_signal = sig;
}

void restore_at_exit() {
    if (g_alt && g_screen) {
        write_all(2, std::string("\x1b[0m\x1b[?25h") + ALT_OFF);
        g_alt = 0;
    }
    if (g_self) g_self->restore_terminal();
}

void install_break(int sig) {
    struct sigaction sa{}, old{};
    sa.sa_sigaction = on_signal;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    if (sigaction(sig, &sa, &old) == 0 && old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
}

// What the handler of a signal that ends the process puts back: the
// terminal's settings (while they are changed) and, while the screen is
// Velsko's, the sequence that resets the attributes, shows the cursor and
// leaves it below the screen. The sequence is written into the slot not in
// use and then published, so that a handler never reads half of one.
volatile sig_atomic_t g_raw = 0;
char g_restore[2][64];
volatile sig_atomic_t g_restore_len[2] = {0, 0};
volatile sig_atomic_t g_restore_slot = 0;

// Mouse reports: presses and releases (1000) in the SGR form (1006).
const char MOUSE_ON[] = "\x1b[?1000h\x1b[?1006h", MOUSE_OFF[] = "\x1b[?1006l\x1b[?1000l";

volatile sig_atomic_t g_mouse = 0;  // the terminal reports the mouse

void set_restore_sequence(int rows) {
    int slot = 1 - g_restore_slot;
    int n = g_alt ? std::snprintf(g_restore[slot], sizeof g_restore[slot], "%s\x1b[0m\x1b[?25h%s", MOUSE_OFF, ALT_OFF)
                  : std::snprintf(g_restore[slot], sizeof g_restore[slot], "%s\x1b[0m\x1b[?25h\x1b[%d;1H\n", MOUSE_OFF, rows);
    g_restore_len[slot] = n > 0 ? n : 0;
    g_restore_slot = slot;
}

void on_flag(int sig) {
    if (sig == SIGTSTP) g_tstp = 1;
    else if (sig == SIGCONT) g_cont = 1;
    else if (sig == SIGWINCH) g_winch = 1;
}

// A signal that ends the process: the terminal back, then the signal's own
// end (its default action, a core dump included). Async-signal-safe only.
void on_fatal(int sig) {
    if (g_raw) tcsetattr(0, TCSANOW, &g_saved);
    if (g_screen) {
        int slot = g_restore_slot;
        ssize_t r = ::write(2, g_restore[slot], static_cast<std::size_t>(g_restore_len[slot]));
        (void)r;
    }
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
}

// The signals whose default action ends the process, beyond the break
// signals and SIGPIPE (ignored: a closed pipe is a failed write).
const int fatal_signals[] = {SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV,
                             SIGUSR2, SIGALRM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                             SIGIO,   SIGPWR,  SIGSYS};

// One call per signal: the handler is set, and put back to "ignored" only
// for a signal that whoever started us ignores (it stays so). The caller
// holds the signals meanwhile, so that none arrives between the two.
void install(int sig, void (*handler)(int), int flags = 0) {
    struct sigaction sa{}, old{};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    if (sigaction(sig, &sa, &old) == 0 && old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
}

void install_fatal_handlers() {
    static bool done = false;
    if (done) return;
    done = true;
    // A stack of its own, so that a stack overflow still restores the terminal.
    static char altstack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altstack;
    ss.ss_size = sizeof altstack;
    sigaltstack(&ss, nullptr);
    for (int sig : fatal_signals) install(sig, on_fatal, SA_ONSTACK);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_fatal, SA_ONSTACK);
}

bool same_terminal(int a, int b) {
    struct stat sa, sb;
    return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

}  // namespace

void term::catch_signals(LinuxDos* self) {
    g_self = self;
    {
        HeldSignals held;
        for (int sig : break_signals) install_break(sig);
    }
    signal(SIGPIPE, SIG_IGN);
    std::atexit(restore_at_exit);
}

void term::release_signals(LinuxDos* self) {
    if (g_self == self) g_self = nullptr;
}

void LinuxDos::restore_terminal() {
    if (!outbuf_.empty() || screen_.unsent()) con_flush();
    // An answer to the width question still on its way is waited for (up
    // to its time), so that it does not reach the shell as typed text.
    if (probe_pending_ && raw_mode_) {
        struct pollfd pfd{0, POLLIN, 0};
        long long left;
        while (probe_pending_ && (left = probe_deadline_ - now_ms()) > 0 && poll(&pfd, 1, static_cast<int>(left)) > 0) {
            char buf[256];
            ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0) break;
            raw_.append(buf, static_cast<std::size_t>(n));
            take_probe_reply(false);
        }
        probe_pending_ = false;
    }
    if (g_mouse) {
        write_all(2, MOUSE_OFF);
        g_mouse = 0;
    }
    if (raw_mode_ && have_termios_) tcsetattr(0, TCSAFLUSH, &saved_);
    raw_mode_ = false;
    g_raw = 0;
}

void LinuxDos::raw_on(bool force) {
    if ((!raw_mode_ || force) && have_termios_) {
        struct termios t = saved_;
        t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        g_raw = 1;
        if (tcsetattr(0, TCSANOW, &t) == 0) raw_mode_ = true;
        else g_raw = 0;
    }
    // The mouse is reported while the screen is the program's and its keys
    // come from the same terminal.
    if (raw_mode_ && started_ && mouse_wanted_ && !g_mouse && same_terminal(0, 2)) {
        write_all(2, MOUSE_ON);
        g_mouse = 1;
    }
}

void LinuxDos::screen_start() {
    started_ = true;
    // The alternate screen, as full-screen programs use it, unless
    // VSK_ALTSCREEN=0 asks for the screen to stay on the terminal at the end.
    const char* alt = ::getenv("VSK_ALTSCREEN");
    if (!(alt && !std::strcmp(alt, "0")) && isatty(2)) {
        write_all(2, ALT_ON);
        g_alt = 1;
    }
    {
        HeldSignals held;
        install(SIGTSTP, on_flag);
        install(SIGCONT, on_flag);
        install(SIGWINCH, on_flag);
        install_fatal_handlers();
    }
    ask_width();
    // Keys typed from now on are the program's, not echoed by the terminal
    // over its screen (a long scan may come before the first key wait).
    raw_on();
    g_screen = 1;
    update_size(false);
}

void LinuxDos::ask_width() {
    if (width_asked_) return;
    width_asked_ = true;
    // How wide the terminal draws ambiguous-width characters: the setting,
    // else the terminal's answer to where the cursor stands after one ○.
    // The answer is taken, without waiting, before the first screen is
    // written, else at the first key wait, so that the first screen is not
    // held up; should it come later and say two columns, the screen is
    // drawn again.
    const char* aw = ::getenv("VSK_AMBIWIDTH");
    if (aw && (!std::strcmp(aw, "1") || !std::strcmp(aw, "2"))) {
        term_.set_ambiguous_wide(aw[0] == '2');
    } else if (tty_in_ && have_termios_ && same_terminal(0, 2)) {
        {
            HeldSignals held;
            install_fatal_handlers();  // the terminal's settings change now
        }
        raw_on();
        write_all(2, "\r\xe2\x97\x8b\x1b[6n\r\x1b[K");
        probe_pending_ = true;
        probe_deadline_ = now_ms() + 200;
    }
}

void LinuxDos::update_size(bool redraw) {
    struct winsize ws{};
    if (ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        term_rows_ = ws.ws_row;
        term_cols_ = ws.ws_col;
    }
    set_restore_sequence(term_rows_);
    mirror_.resize(std::max(term_rows_, mirror_.need_rows()), term_cols_);
    if (term_cols_ < 80 || term_rows_ < mirror_.need_rows()) {
        small_ = true;
        show_small();
    } else if (small_ || redraw) {
        small_ = false;
        repaint();
    }
}

void LinuxDos::show_small() {
    outbuf_.clear();
    char msg[160];
    std::snprintf(msg, sizeof msg, "Velsko needs at least 80x%d; the terminal is %dx%d.",
                  mirror_.need_rows(), term_cols_, term_rows_);
    std::string m = msg;
    if (static_cast<int>(m.size()) > term_cols_) m.resize(static_cast<std::size_t>(term_cols_));
    write_all(2, "\x1b[0m\x1b[?25l\x1b[2J\x1b[H" + m);
    screen_.lost();
    small_shown_ = true;
    shown_need_ = mirror_.need_rows();
}

void LinuxDos::repaint() {
    outbuf_.clear();  // all of it is in the mirror
    std::string out;
    screen_.redraw(out);
    write_all(2, out);
    small_shown_ = false;
}

bool LinuxDos::peek_probe_reply() {
    struct pollfd pfd{0, POLLIN, 0};
    char buf[256];
    while (poll(&pfd, 1, 0) > 0) {
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) break;
        raw_.append(buf, static_cast<std::size_t>(n));
    }
    take_probe_reply();
    // Part of an answer waits for the rest in the key wait.
    return !probe_pending_ && !raw_.empty();
}

void LinuxDos::take_probe_reply(bool redraw) {
    // ESC [ row ; column R
    for (std::size_t i = raw_.find("\x1b["); i != std::string::npos; i = raw_.find("\x1b[", i + 1)) {
        std::size_t j = i + 2;
        while (j < raw_.size() && raw_[j] >= '0' && raw_[j] <= '9') ++j;
        if (j == i + 2 || j >= raw_.size() || raw_[j] != ';') continue;
        std::size_t k = ++j;
        int col = 0;
        while (k < raw_.size() && raw_[k] >= '0' && raw_[k] <= '9') col = std::min(col * 10 + (raw_[k++] - '0'), 1000);
        if (k == j || k >= raw_.size() || raw_[k] != 'R') continue;
        raw_.erase(i, k + 1 - i);
        probe_pending_ = false;
        // The ○ was written in column 1: the cursor stands in column 3 when
        // the terminal drew it two columns wide.
        if (col == 3 && !term_.ambiguous_wide()) {
            term_.set_ambiguous_wide(true);
            // What those characters moved is drawn again, else everything;
            // when the terminal is being handed back, at the next drawing.
            if (small_ || !redraw) screen_.lost();
            else if (screen_.widened()) con_flush();
            else repaint();
        }
        return;
    }
}

void LinuxDos::suspend(bool group) {
    con_flush();
    if (started_ && g_screen) {
        int slot = g_restore_slot;
        write_all(2, std::string(g_restore[slot], static_cast<std::size_t>(g_restore_len[slot])));
    }
    screen_.lost();
    restore_terminal();
    g_screen = 0;
    struct sigaction dfl{}, old{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &old);
    if (group) kill(0, SIGTSTP);
    else raise(SIGTSTP);
    // Continued (or never stopped: an orphaned process group may not be).
    sigaction(SIGTSTP, &old, nullptr);
    g_tstp = 0;
    resume();
}

void LinuxDos::resume() {
    g_cont = 0;
    raw_on(true);  // whatever the shell did to the settings meanwhile
    if (g_alt) write_all(2, ALT_ON);
    g_screen = 1;
    update_size(true);
}

void LinuxDos::handle_signals() {
    if (g_signal) do_break();
    if (g_tstp) suspend(false);
    if (g_cont) resume();
    if (g_winch) {
        g_winch = 0;
        if (started_) update_size(true);
        tell_size();
    }
}

void LinuxDos::tell_size() {
    if (!told_rows_ || (term_rows_ == told_rows_ && term_cols_ == told_cols_)) return;
    keys_.push_back(0x00);
    keys_.push_back(0xFF);
}

bool LinuxDos::screen_size(int& rows, int& cols) {
    struct winsize ws{};
    if (ioctl(2, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = told_rows_ = ws.ws_row;
    cols = told_cols_ = ws.ws_col;
    return true;
}

void LinuxDos::con_out(uint8_t byte) {
    if (!started_) screen_start();
    screen_.put(byte, outbuf_);
    if (outbuf_.size() > 65536) con_flush();
}

void LinuxDos::con_flush() { flush_screen(false); }

void LinuxDos::flush_screen(bool place) {
    // A program screen with more rows than the terminal has is too small too.
    if (started_ && !small_ && mirror_.need_rows() > term_rows_) update_size(false);
    // A program that drew itself again to the terminal's new size may fit
    // it now, or need other rows than the message says.
    if (started_ && small_ && (term_cols_ >= 80 && term_rows_ >= mirror_.need_rows())) update_size(false);
    if (small_) {
        outbuf_.clear();
        if (!small_shown_ || shown_need_ != mirror_.need_rows()) show_small();
        return;
    }
    screen_.flush(outbuf_, place);
    write_all(2, outbuf_);
    outbuf_.clear();
}

void LinuxDos::check_break() {
    if (g_signal) do_break();
}

void LinuxDos::do_break() {
    g_signal = 0;
    if (brk_) {
        void (*h)() = brk_;
        brk_ = nullptr;  // a break inside the handler ends at once
        h();
    }
    terminate(4);
    std::abort();
}

}  // namespace host
