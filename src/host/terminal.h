// What the terminal, console input and program running of the DOS services
// on Linux share: the state the signal handlers note and restore from, and
// the signal and write helpers. Internal to src/host/.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace host {
class LinuxDos;
namespace term {

// Signals noted by the handlers and acted on in the next console input:
// g_signal the break (SIGINT, SIGTERM, SIGHUP, SIGQUIT), g_signal_tty when
// that one came from the terminal (to its whole foreground group);
// g_program while an outside program runs.
extern volatile sig_atomic_t g_signal, g_signal_tty, g_program;
extern volatile sig_atomic_t g_tstp, g_cont, g_winch;

// While the screen is Velsko's (g_screen), what a signal that ends the
// process restores: the terminal's settings as they were (g_saved), and the
// alternate screen left (g_alt: the screen is drawn on the terminal's
// alternate screen, which every way out leaves, so that the terminal shows
// again what it showed before).
extern volatile sig_atomic_t g_screen, g_alt;
extern struct termios g_saved;

// The terminal's alternate screen, entered and left.
const char ALT_ON[] = "\x1b[?1049h", ALT_OFF[] = "\x1b[?1049l";

// The signals that are the break: each ends Velsko through its clean-up.
const int break_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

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

// The break signals caught (a break ends Velsko through its clean-up),
// SIGPIPE ignored, and the terminal put back at exit; `self` is the
// services object whose terminal that is.
void catch_signals(LinuxDos* self);
// `self` is going: its terminal is no longer put back at exit.
void release_signals(LinuxDos* self);

// A monotonic clock in milliseconds.
long long now_ms();

// Writes all of s, in as few calls as the descriptor takes.
void write_all(int fd, const std::string& s);

}  // namespace term
}  // namespace host
