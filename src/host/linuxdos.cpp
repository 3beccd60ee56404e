#include "linuxdos.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "../text/cp932.h"
#include "../text/sjis.h"
#include "adapter_words.inc"
#include "sjconv.h"

namespace host {

namespace {

// Signals noted by the handlers and acted on in the next console input.
volatile sig_atomic_t g_signal = 0;  // SIGINT, SIGTERM, SIGHUP, SIGQUIT: the break
volatile sig_atomic_t g_signal_tty = 0;  // that one came from the terminal, to its whole foreground group
volatile sig_atomic_t g_program = 0;     // an outside program runs
volatile sig_atomic_t g_chld = 0;
volatile sig_atomic_t g_tstp = 0, g_cont = 0, g_winch = 0;
LinuxDos* g_self = nullptr;

// What the handler of a signal that ends the process puts back: the
// terminal's settings (while they are changed) and, while the screen is
// Velsko's, the sequence that resets the attributes, shows the cursor and
// leaves it below the screen. The sequence is written into the slot not in
// use and then published, so that a handler never reads half of one.
volatile sig_atomic_t g_raw = 0;
volatile sig_atomic_t g_screen = 0;
// The screen is drawn on the terminal's alternate screen, which every way
// out leaves, so that the terminal shows again what it showed before.
volatile sig_atomic_t g_alt = 0;
struct termios g_saved;
char g_restore[2][64];
volatile sig_atomic_t g_restore_len[2] = {0, 0};
volatile sig_atomic_t g_restore_slot = 0;

const char ALT_ON[] = "\x1b[?1049h", ALT_OFF[] = "\x1b[?1049l";
// Mouse reports: presses and releases (1000) in the SGR form (1006).
const char MOUSE_ON[] = "\x1b[?1000h\x1b[?1006h", MOUSE_OFF[] = "\x1b[?1006l\x1b[?1000l";
volatile sig_atomic_t g_mouse = 0;  // the terminal reports the mouse
// Back to the alternate screen without clearing it, when an outside
// program that used it too has left it (the pager, an editor); nothing
// where the terminal is still on it.
const char ALT_AGAIN[] = "\x1b[?47h";

void set_restore_sequence(int rows) {
    int slot = 1 - g_restore_slot;
    int n = g_alt ? std::snprintf(g_restore[slot], sizeof g_restore[slot], "%s\x1b[0m\x1b[?25h%s", MOUSE_OFF, ALT_OFF)
                  : std::snprintf(g_restore[slot], sizeof g_restore[slot], "%s\x1b[0m\x1b[?25h\x1b[%d;1H\n", MOUSE_OFF, rows);
    g_restore_len[slot] = n > 0 ? n : 0;
    g_restore_slot = slot;
}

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

void on_chld(int) { g_chld = 1; }

void write_all(int fd, const std::string& s);

void restore_at_exit() {
    if (g_alt && g_screen) {
        write_all(2, std::string("\x1b[0m\x1b[?25h") + ALT_OFF);
        g_alt = 0;
    }
    if (g_self) g_self->restore_terminal();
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

// The signals that are the break: each ends Velsko through its clean-up.
const int break_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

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

void install_break(int sig) {
    struct sigaction sa{}, old{};
    sa.sa_sigaction = on_signal;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    if (sigaction(sig, &sa, &old) == 0 && old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
}

// Holds every signal for the life of the object.
struct HeldSignals {
    sigset_t old;
    HeldSignals() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old);
    }
    ~HeldSignals() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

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

long long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

bool same_terminal(int a, int b) {
    struct stat sa, sb;
    return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// The break signals and those acted on in the console input, held while
// the flags are looked at and released only inside the wait.
sigset_t console_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, sig);
    return set;
}

// The signals that end the wait for an outside program: the break
// signals and the program's end or stop.
sigset_t program_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : break_signals) sigaddset(&set, sig);
    sigaddset(&set, SIGCHLD);
    return set;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// Writes all of s, in as few calls as the descriptor takes.
void write_all(int fd, const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
        ssize_t r = ::write(fd, s.data() + off, s.size() - off);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        off += static_cast<std::size_t>(r);
    }
}

std::string ascii_lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// The byte a private code at s[i] stands for (a typed character that
// Shift_JIS lacks spells its UTF-8 bytes so), or -1.
int private_raw(const std::string& s, std::size_t i) {
    if (i + 1 >= s.size() || static_cast<uint8_t>(s[i]) != SJ_PRIVATE_LEAD) return -1;
    return sj_private_byte(static_cast<uint8_t>(s[i + 1]));
}

// Where the last character of a typed line begins: the private codes of
// one character go together.
std::size_t last_unit(const std::string& line) {
    std::size_t start = sj_lastchar(line.data(), line.size());
    int b = private_raw(line, start);
    if (b < 0x80 || b >= 0xC0) return start;
    std::size_t p = start;
    while (p > 0) {
        std::size_t q = sj_lastchar(line.data(), p);
        int rb = private_raw(line, q);
        if (rb < 0x80) break;
        p = q;
        if (rb >= 0xC0) break;
    }
    return p;
}

bool executable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

LinuxDos::LinuxDos() {
    g_self = this;
    tty_in_ = isatty(0);
    if (tty_in_ && tcgetattr(0, &saved_) == 0) have_termios_ = true;
    g_saved = saved_;
    {
        HeldSignals held;
        for (int sig : break_signals) install_break(sig);
    }
    signal(SIGPIPE, SIG_IGN);
    std::atexit(restore_at_exit);
    map_drive('C', "/");
    char cwd[4096];
    // A start directory that was deleted has no path any more: the shell's
    // PWD names it, so that the scan finds nothing there instead of
    // listing another directory.
    if (getcwd(cwd, sizeof cwd)) set_current_host_dir(cwd);
    else if (const char* pwd = ::getenv("PWD"); pwd && pwd[0] == '/') set_current_host_dir(pwd, false);
    else set_current_host_dir("/nonexistent/start-directory-gone", false);
    start_writable_ = access(".", W_OK | X_OK) == 0;
    // The program keeps its start directory in a DOS buffer of Reach::STARTDIR
    // bytes: a deeper one would name another directory as the work
    // directory, so work files go to /tmp then as well.
    std::string dosdir;
    if (to_dos(host_cwd(), dosdir) && dosdir.size() + 2 > static_cast<std::size_t>(dos::Reach::STARTDIR))
        start_writable_ = false;
}

LinuxDos::~LinuxDos() {
    restore_terminal();
    if (g_self == this) g_self = nullptr;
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

void LinuxDos::mouse(bool on) { mouse_wanted_ = on; }

bool LinuxDos::mouse_event(dos::MouseEvent& e) {
    if (dec_.mice.empty()) return false;
    e = dec_.mice.front();
    dec_.mice.pop_front();
    return true;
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

dos::Reach LinuxDos::reach() {
    dos::Reach r;
    r.entries = ENTRIES;
    r.bigsizes = true;
    r.wholenames = true;
    r.keepplace = true;
    r.wildpatterns = true;
    r.morecommands = true;  // the adapters pack into ZIP and ARC archives too
    r.cfgword = dos::CFGWORD_MAX;
    r.lazystat = true;
    r.privatework = true;
    r.typeahead = true;
    r.unixfacts = true;
    r.saywhy = true;
    r.pathmax = PATH_MAX - 1;
    r.filework = true;
    return r;
}

uint16_t LinuxDos::devinfo(int handle) {
    if (isatty(handle)) return dos::DEV_CHAR | dos::DEV_FASTCON | 0x03;
    return 0;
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

void LinuxDos::fill(int timeout_ms) {
    raw_on();
    KeyDecoder::Event ev;
    auto act = [this](KeyDecoder::Event e) {
        if (e == KeyDecoder::BREAK) do_break();
        // Ctrl-Z suspends only on the terminal; in a script it is no key.
        if (e == KeyDecoder::SUSPEND && tty_in_) suspend(true);
    };
    for (;;) {
        handle_signals();
        // A resize noticed there is a key of its own.
        if (!keys_.empty() && !eof_) return;
        if (eof_) {
            while (!raw_.empty()) {
                dec_.decode(raw_, keys_, true, ev);
                act(ev);
            }
            if (!keys_.empty()) return;
            do_break();  // the end of the keys is the break
        }
        struct pollfd pfd{0, POLLIN, 0};
        // Before the first screen goes out, the width question's answer
        // when it is there already: the screen is drawn once, at its width.
        bool peeked = false;
        if (probe_pending_ && !probe_peeked_) {
            probe_peeked_ = true;
            peeked = peek_probe_reply();
        }
        con_flush();
        if (!peeked) {
            // The signals are held from the last look at the flags until the
            // wait has begun, so that one arriving in between still ends the
            // wait instead of being noticed only at the next key.
            sigset_t held = console_signals(), old;
            sigprocmask(SIG_BLOCK, &held, &old);
            if (g_signal || g_tstp || g_cont || g_winch) {
                sigprocmask(SIG_SETMASK, &old, nullptr);
                continue;
            }
            // The wait for the terminal's answer to the width question ends
            // the first key wait early at most once.
            int wait = timeout_ms;
            bool probe_wait = false;
            if (probe_pending_) {
                // Past the time, an answer that is already there is still taken.
                long long left = std::max(0LL, probe_deadline_ - now_ms());
                if (wait < 0 || wait > left) {
                    wait = static_cast<int>(left);
                    probe_wait = true;
                }
            }
            struct timespec ts{wait / 1000, (wait % 1000) * 1000000L};
            int r = ppoll(&pfd, 1, wait < 0 ? nullptr : &ts, &old);
            sigprocmask(SIG_SETMASK, &old, nullptr);
            if (r < 0) {
                if (errno == EINTR) continue;
                eof_ = true;
                continue;
            }
            if (r == 0) {
                if (probe_wait) {
                    probe_pending_ = false;  // no answer: one column, as most terminals
                    // Keys typed meanwhile are read now; with none the wait
                    // for a key goes on.
                    if (timeout_ms < 0 && raw_.empty()) continue;
                }
                // Nothing more came: what is pending is complete as it stands.
                while (!raw_.empty()) {
                    dec_.decode(raw_, keys_, true, ev);
                    act(ev);
                }
                return;
            }
            char buf[256];
            ssize_t n = ::read(0, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                eof_ = true;
                continue;
            }
            raw_.append(buf, static_cast<std::size_t>(n));
            if (probe_pending_) {
                take_probe_reply();
                if (raw_.empty()) continue;
            }
        }
        KeyDecoder::Result res;
        do {  // the keys after a Ctrl-Z too
            res = dec_.decode(raw_, keys_, false, ev);
            act(ev);
        } while (ev != KeyDecoder::NONE && !raw_.empty());
        if (res == KeyDecoder::NEED_MORE) {
            timeout_ms = 30;  // a lone ESC is told from a sequence by this wait
            continue;
        }
        if (!keys_.empty()) return;
    }
}

uint8_t LinuxDos::con_in() {
    while (keys_.empty()) fill(-1);
    uint8_t k = keys_.front();
    keys_.pop_front();
    return k;
}

bool LinuxDos::con_status() {
    check_break();
    if (keys_.empty() && !eof_) fill(0);
    return !keys_.empty();
}

void LinuxDos::con_flush_input() {
    // Keys read from a file or a pipe are a script: none of them is lost.
    if (!tty_in_) return;
    // A resize is no typed key: it outlives the flush.
    bool resize = false;
    for (std::size_t i = 0; i + 1 < keys_.size(); ++i)
        if (keys_[i] == 0x00 && keys_[i + 1] == 0xFF) resize = true;
    keys_.clear();
    dec_.mice.clear();
    if (resize) {
        keys_.push_back(0x00);
        keys_.push_back(0xFF);
    }
    raw_.clear();
    tcflush(0, TCIFLUSH);
}

void LinuxDos::line_input(uint8_t* record) {
    std::size_t cap = record[0] ? record[0] - 1u : 0u;
    std::string line;
    read_line(line, cap);
    record[1] = static_cast<uint8_t>(line.size());
    std::memcpy(record + 2, line.data(), line.size());
    record[2 + line.size()] = '\r';
}

void LinuxDos::read_line(std::string& line, std::size_t cap) {
    line.clear();
    bool resized = false;
    // The line is typed from the cursor to column 80 of its row and never
    // wraps: a longer line scrolls within those columns, its start behind a
    // "<" in the first of them. One column stays for the cursor.
    const int row = mirror_.cur_row(), start = mirror_.cur_col();
    const int room = std::max(0, 80 - start);
    int drawn = 0;  // columns of the input shown now
    auto out = [this](const std::string& s) {
        for (char c : s) con_out(static_cast<uint8_t>(c));
    };
    auto redraw = [&]() {
        std::string view;
        if (static_cast<int>(line.size()) <= room) {
            view = line;
        } else if (room > 0) {
            // The tail that fits behind the marker, from a whole character.
            view = "<" + line.substr(sj_tailstart(line.data(), line.size(), static_cast<std::size_t>(room - 1)));
        }
        int now = static_cast<int>(view.size());
        std::string s = "\x1b[" + std::to_string(row) + ";" + std::to_string(start) + "H" + view;
        if (drawn > now) s += std::string(static_cast<std::size_t>(drawn - now), ' ');
        s += "\x1b[" + std::to_string(row) + ";" + std::to_string(start + now) + "H";
        out(s);
        drawn = now;
    };
    for (;;) {
        uint8_t c = con_in();
        if (c == '\r') break;
        if (c == 0x1B) {
            line.assign(1, '\x1b');
            break;
        }
        if (c == 0x00) {
            // An extended key: not part of a line; a resize is told again
            // once the line is in, a mouse event is dropped.
            uint8_t second = con_status() ? con_in() : 0;
            if (second == 0xFF) resized = true;
            dos::MouseEvent dropped;
            if (second == 0xFE) mouse_event(dropped);
            continue;
        }
        if (c == 0x08) {
            if (line.empty()) continue;
            std::size_t last = last_unit(line);
            std::size_t w = line.size() - last;
            line.erase(last);
            if (static_cast<int>(line.size() + w) <= room) {
                out(std::string(w, '\b') + std::string(w, ' ') + std::string(w, '\b'));
                drawn = static_cast<int>(line.size());
            } else {
                redraw();
            }
            continue;
        }
        std::string ch(1, static_cast<char>(c));
        if (iskanji(c)) ch += static_cast<char>(con_in());
        else if (c < 0x20) continue;
        // A character spelt in private codes is typed, refused or erased whole.
        int lead = private_raw(ch, 0);
        int more = lead >= 0xC0 ? utf8_len(static_cast<uint8_t>(lead)) - 1 : 0;
        for (; more > 0 && !keys_.empty() && keys_.front() == SJ_PRIVATE_LEAD; --more) {
            ch += static_cast<char>(con_in());
            ch += static_cast<char>(con_in());
        }
        if (line.size() + ch.size() > cap) {
            con_out(0x07);
            continue;
        }
        line += ch;
        if (static_cast<int>(line.size()) <= room) {
            out(ch);
            drawn = static_cast<int>(line.size());
        } else {
            redraw();
        }
    }
    if (resized) {
        keys_.push_back(0x00);
        keys_.push_back(0xFF);
    }
    con_flush();
}

void LinuxDos::std_out(const char* bytes, std::size_t n) {
    write_all(1, sjis_to_utf8(std::string(bytes, n)));
}

void LinuxDos::std_err(const char* bytes, std::size_t n) {
    write_all(2, sjis_to_utf8(std::string(bytes, n)));
}

bool LinuxDos::getenv(const char* name, std::string& out) {
    const char* v = ::getenv(name);
    // The work directory: Linux names it TMPDIR; with neither set and a
    // start directory that cannot be written, /tmp.
    if (!std::strcmp(name, "TMP") && (!v || !*v)) {
        v = ::getenv("TMPDIR");
        if ((!v || !*v) && !start_writable_) v = "/tmp";
        if (v && !*v) v = nullptr;
    }
    if (!v) return false;
    std::string s = v;
    // TMP and HOME hold paths; PAGER, EDITOR and EDIT hold commands
    // ("/usr/bin/less -R"), which reach the command interpreter as they are.
    if ((!std::strcmp(name, "TMP") || !std::strcmp(name, "HOME")) && !s.empty() && s[0] == '/' && to_dos(s, out))
        return true;
    out = utf8_to_sjis(s, true);
    return true;
}

bool LinuxDos::work_space(std::string& out) {
    std::string why;
    std::string dir = spaces_.make(why);
    std::string dos;
    if (!dir.empty() && to_dos(dir.substr(0, dir.size() - 1), dos)) {
        out = dos + "\\";
        return true;
    }
    if (!dir.empty()) {
        spaces_.drop(dir);
        why = "the work directory " + dir + " has no DOS name";
    }
    out = utf8_to_sjis(why, true);
    return false;
}

void LinuxDos::drop_space(const char* dir) {
    std::string h;
    if (to_host(dir, h)) spaces_.drop(h + "/");
}

std::string LinuxDos::host_piece(const dos::Piece& p) {
    if (!p.name) return sjis_to_utf8(p.text);
    std::string hp;
    if (p.text.empty() || !to_host(p.text.c_str(), hp)) return sjis_to_utf8(p.text);
    // A directory written with its closing separator ("C:\OUT\", "A:")
    // keeps it, so that a program still tells it for a directory.
    if (sj_endsin(p.text.c_str(), "\\/:") && hp.back() != '/') hp += '/';
    return hp;
}

std::string LinuxDos::find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return executable(name) ? name : std::string();
    // Never the current directory, nor a relative PATH entry: a browsed
    // directory or an extracted archive may hold a file named LHA.
    std::vector<std::string> path;
    const char* env = ::getenv("PATH");
    std::string p = env ? env : "/usr/bin:/bin";
    std::size_t i = 0;
    while (i <= p.size()) {
        std::size_t j = p.find(':', i);
        if (j == std::string::npos) j = p.size();
        if (j > i && p[i] == '/') path.push_back(p.substr(i, j - i));
        i = j + 1;
    }
    auto look = [](const std::vector<std::string>& dirs, const std::string& n) {
        for (const std::string& d : dirs) {
            std::string cand = d + "/" + n;
            if (executable(cand)) return cand;
        }
        return std::string();
    };
    std::string found = look(path, name);
    // Never a Linux tool of a similar name (jlha's lha): its command line
    // is not the DOS archiver's.
    if (found.empty() && !adapters_.empty()) found = look({adapters_}, name);
    return found;
}

// The DOS words that only an adapter of this project serves.
static bool adapter_word(const std::string& name) {
    for (const char* w : {ADAPTER_WORDS})
        if (name == w) return true;
    return false;
}

std::string LinuxDos::missing_line(const std::string& name) const {
    if (adapter_word(name))
        return "vsk: " + name + " is missing: its adapter belongs in " + (adapters_.empty() ? "the adapter directory" : adapters_) +
               "; build it with ./run.sh (or cmake --build build), or reinstall Velsko\r\n";
    return "vsk: " + name + ": no such program along PATH\r\n";
}

bool LinuxDos::user_config(std::string& path) {
    std::string dir;
    const char* xdg = ::getenv("XDG_CONFIG_HOME");
    const char* home = ::getenv("HOME");
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory
    // rules say.
    if (xdg && xdg[0] == '/') dir = xdg;
    else if (home && home[0] == '/') dir = std::string(home) + "/.config";
    else return false;
    std::string file = dir + "/velsko/vsk.cfg";
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return to_dos(file, path);
}

// The processes below pid (the shell of a command line and what it runs,
// the archiver of an adapter, the jobs of an interactive shell), added to
// `out`.
static void descendants(pid_t pid, std::vector<pid_t>& out) {
    std::string task = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(task.c_str());
    if (!d) return;
    std::vector<pid_t> kids;
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream f(task + "/" + e->d_name + "/children");
        long k;
        while (f >> k) kids.push_back(static_cast<pid_t>(k));
    }
    closedir(d);
    for (pid_t k : kids) {
        if (std::find(out.begin(), out.end(), k) != out.end() || out.size() > 4096) continue;
        out.push_back(k);
        descendants(k, out);
    }
}

// Whether a process has ended (a zombie that init has yet to reap counts).
static bool gone(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string st;
    if (!std::getline(f, st)) return true;
    std::size_t close = st.rfind(')');
    return close == std::string::npos || close + 2 >= st.size() || st[close + 2] == 'Z' || st[close + 2] == 'X';
}

// Waits for the outside program; true when a break signal came meanwhile
// and the program was ended for it. The signal goes on to the program and
// every process below it; one the terminal sent reached them already. A
// program that takes no notice (a pager given SIGINT, a shell given
// SIGTERM) gets SIGHUP, as when its terminal goes away, and is killed at
// last, so that Velsko is gone well within two seconds.
// Called with program_signals() held.
bool LinuxDos::wait_program(pid_t pid, int& status) {
    constexpr long long HANGUP_MS = 500, KILL_MS = 1200;
    // Every process told, so that Velsko ends only after each is gone (an
    // adapter that cleans up outlives the shell that started it).
    std::vector<pid_t> told;
    bool reaped = false;
    auto tell = [&](int sig) {
        // Every one is found before any is told: a shell that ends leaves
        // its children to init, where they are no longer found.
        // One that has ended is left alone: its number may be another's soon.
        std::vector<pid_t> all{pid};
        if (!reaped) descendants(pid, all);
        for (pid_t t : told)
            if (t != pid && !gone(t)) descendants(t, all);
        for (pid_t p : all) {
            if (std::find(told.begin(), told.end(), p) == told.end()) told.push_back(p);
        }
        for (pid_t p : told)
            if (p == pid ? !reaped : !gone(p)) kill(p, sig);
    };
    int stage = 0;
    long long since = 0;
    for (;;) {
        if (g_signal && stage == 0) {
            // One the terminal sent reached the whole group already; the
            // processes are noted all the same, to be waited for.
            tell(g_signal_tty ? 0 : g_signal);
            stage = 1;
            since = now_ms();
        }
        g_chld = 0;
        if (!reaped) {
            pid_t w = waitpid(pid, &status, WNOHANG | WUNTRACED);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                status = -1;
                reaped = true;
            } else if (w == pid && !WIFSTOPPED(status)) {
                reaped = true;
            } else if (w == pid && stage > 0) {
                kill(pid, SIGCONT);  // to end, it has to run
                continue;
            } else if (w == pid) {
                // The program stopped alone (it stopped itself): Velsko stops
                // with it, so that the shell sees the job stopped; once
                // continued, so is the program. When Velsko was stopped too
                // (Ctrl-Z stops the whole job) and has been continued since,
                // the job runs again already: stopping once more would hand
                // the terminal back to the shell with the program still running.
                if (!g_cont) raise(SIGTSTP);
                g_cont = 0;
                kill(pid, SIGCONT);
                continue;
            }
        }
        if (reaped && stage == 0) return false;
        if (reaped && std::all_of(told.begin(), told.end(), [&](pid_t p) { return p == pid || gone(p); }))
            return true;
        struct timespec ts{0, 0}, *timeout = nullptr;
        if (stage > 0) {
            long long t = now_ms() - since;
            if (stage == 1 && t >= HANGUP_MS) {
                tell(SIGHUP);
                tell(SIGCONT);
                stage = 2;
            }
            if (stage == 2 && t >= KILL_MS) {
                tell(SIGKILL);
                stage = 3;
            }
            // Processes that are not Velsko's children end without a signal
            // to it: they are looked at every few milliseconds.
            long long next = stage == 1 ? HANGUP_MS - t : stage == 2 ? KILL_MS - t : 10;
            next = std::max(1LL, std::min(next, reaped ? 5LL : next));
            ts.tv_sec = static_cast<time_t>(next / 1000);
            ts.tv_nsec = static_cast<long>(next % 1000) * 1000000L;
            timeout = &ts;
        }
        // The held signals are let in only while this waits.
        sigset_t open;
        sigprocmask(SIG_SETMASK, nullptr, &open);
        for (int sig : break_signals) sigdelset(&open, sig);
        sigdelset(&open, SIGCHLD);
        if (!g_chld && !(g_signal && stage == 0)) ppoll(nullptr, 0, timeout, &open);
    }
}

int LinuxDos::run_argv(const std::vector<std::string>& argv, bool via_path, bool own_screen) {
    // An end was asked for (SIGTERM or SIGHUP, noted while an earlier
    // program ran): nothing more is started. The command under way takes
    // its way of a program that could not run, and the program ends at its
    // next key wait, through the break handler and its clean-up.
    if (g_signal) return -1;
    flush_screen(true);
    screen_.hand_over();
    // Over the message of a small terminal the program gets a clear screen.
    if (small_) write_all(2, "\x1b[0m\x1b[2J\x1b[H\x1b[?25h");
    // An interactive shell gets the terminal's own screen, with what it
    // showed before; the other programs write where the list was, so that
    // their output stays in sight until its key.
    const bool leave_alt = own_screen && g_alt;
    if (leave_alt) write_all(2, ALT_OFF);
    restore_terminal();
    g_screen = 0;
    std::string prog = via_path ? find_program(argv[0]) : argv[0];
    // Nothing to run: one line that names what is missing, where the
    // program's output would have been; the caller waits for its key.
    if (prog.empty()) {
        write_all(2, "\r\n" + missing_line(argv[0]));
        g_screen = started_ ? 1 : 0;
        return 127;
    }
    std::string cwd = host_cwd();
    // Ctrl-Z stops the program and Velsko with it, as one job of the shell.
    struct sigaction dfl{}, old_tstp{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &old_tstp);
    // The program's end or stop, and a break signal, end the wait; they
    // are held but inside it, so that none slips in before it begins.
    struct sigaction chld{}, old_chld{};
    chld.sa_handler = on_chld;
    chld.sa_flags = SA_RESTART;
    sigemptyset(&chld.sa_mask);
    sigaction(SIGCHLD, &chld, &old_chld);
    sigset_t held = program_signals(), old_mask;
    sigprocmask(SIG_BLOCK, &held, &old_mask);
    g_program = 1;
    bool foreground = tty_in_ && tcgetpgrp(0) == getpgrp();
    pid_t pid = fork();
    if (pid == 0) {
        for (int sig : break_signals) signal(sig, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        if (chdir(cwd.c_str()) != 0) {
            // The directory went away: the program runs where Velsko is.
        }
        if (prog.empty()) _exit(127);
        // The DOS words of the tool table and of user commands (LHA, LESS,
        // VZ) resolve from a shell line too.
        if (!adapters_.empty()) {
            const char* path = ::getenv("PATH");
            std::string p = path && *path ? std::string(path) + ":" + adapters_ : adapters_;
            setenv("PATH", p.c_str(), 1);
        }
        std::vector<char*> av;
        for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        execv(prog.c_str(), av.data());
        _exit(127);
    }
    int status = -1;
    bool ended = false;
    g_cont = 0;
    if (pid > 0) ended = wait_program(pid, status);
    g_program = 0;
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGCHLD, &old_chld, nullptr);
    sigaction(SIGTSTP, &old_tstp, nullptr);
    // A program that gave the terminal to a process group of its own (an
    // interactive shell, to its jobs) and was ended gave it back to none:
    // Velsko takes it back, as a shell does.
    if (foreground && tcgetpgrp(0) != getpgrp()) {
        sigset_t ttou, was;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &was);
        tcsetpgrp(0, getpgrp());
        sigprocmask(SIG_SETMASK, &was, nullptr);
    }
    // A program ended by a signal had no time to put the terminal's
    // settings back: they are Velsko's to restore.
    if ((ended || (pid > 0 && WIFSIGNALED(status))) && have_termios_ && tcgetpgrp(0) == getpgrp())
        tcsetattr(0, TCSANOW, &saved_);
    if (leave_alt) write_all(2, ALT_ON);
    else if (g_alt) write_all(2, ALT_AGAIN);
    // The screen is the program's output now: a continue after a stop
    // together with it draws nothing over it, and a resize only shows or
    // lifts the message of a small terminal.
    g_cont = 0;
    g_screen = started_ ? 1 : 0;
    if (started_) {
        small_shown_ = false;
        if (g_winch) {
            g_winch = 0;
            update_size(false);
            tell_size();
        }
    }
    if (pid < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int LinuxDos::run_program(const std::string& program, const std::vector<dos::CmdLine>& args) {
    // The command interpreter run as a program (the "!" keys): the user's
    // shell, as the interpreter starts it.
    if (args.empty() && ascii_lower(program) == "command.com") return run_command({dos::text(program)});
    std::vector<std::string> argv{sjis_to_utf8(program)};
    for (const dos::CmdLine& word : args) {
        std::string a;
        for (const dos::Piece& p : word) a += host_piece(p);
        argv.push_back(a);
    }
    return run_argv(argv, true);
}

int LinuxDos::run_command(const dos::CmdLine& cmd) {
    std::string line;
    for (const dos::Piece& p : cmd) line += p.name ? quote(host_piece(p)) : host_piece(p);
    // "command.com" alone: the user's own shell, interactively.
    std::string t = line;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    t = ascii_lower(t);
    if (t == "command.com" || t == "command") {
        const char* sh = ::getenv("SHELL");
        return run_argv({sh && *sh ? sh : "/bin/sh"}, false, true);
    }
    // A pager or editor word whose adapter is missing is said as an
    // archiver's is, not left to the shell's "not found" under the list.
    std::string first = line.substr(0, line.find(' '));
    if (adapter_word(first) && find_program(first).empty()) return run_argv({first}, true);
    const char* comspec = ::getenv("COMSPEC");
    std::string shell = comspec && *comspec ? comspec : "/bin/sh";
    return run_argv({shell, "-c", line}, shell.find('/') == std::string::npos);
}

void LinuxDos::set_break_handler(void (*handler)()) { brk_ = handler; }

void LinuxDos::terminate(int code) {
    flush_screen(true);
    // The program's last bytes were not shown over the message: the cursor
    // and a fresh line for the shell.
    if (started_ && g_alt) {
        // Off the alternate screen: the terminal shows what it showed before.
        write_all(2, std::string("\x1b[0m\x1b[?25h") + ALT_OFF);
        g_alt = 0;
    } else if (started_ && small_) write_all(2, "\x1b[0m\x1b[?25h\r\n");
    // The shell's prompt comes where the program left the cursor, at the
    // start of the bottom line, and a shell does not clear what its prompt
    // does not cover: the rest of that line (the key line's end, the
    // archiver name) goes first, so that no piece of it stays beside the
    // prompt.
    else if (started_) write_all(2, "\x1b[0m\x1b[K");
    restore_terminal();
    g_screen = 0;
    spaces_.remove_all();
    std::exit(code);
}

}  // namespace host
