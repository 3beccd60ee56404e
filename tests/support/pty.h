// Runs a real binary in a pseudo-terminal, for the end-to-end tests, the
// install tests and the benchmarks: keys are typed into it, its output is
// interpreted by a UTF-8 virtual screen, and the terminal's settings can
// be compared before and after. Like a terminal, it answers the cursor
// position report (ESC [ 6 n).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../sim/vscreen.h"

namespace e2e {

class PtyRun {
public:
    // Starts argv[0] with its arguments in directory cwd. `env` entries
    // ("NAME=value") are added to a small fixed environment (TERM=xterm,
    // LANG=C.UTF-8, PATH, HOME=cwd, VSK_ALTSCREEN=0), or replace its entry
    // of that name.
    PtyRun(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env = {},
           int rows = 24, int cols = 80);
    ~PtyRun();
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    void send(const std::string& bytes);
    // Reads what the program wrote, for up to ms milliseconds.
    void pump(int ms);
    // Waits until the condition holds on the screen; false on timeout.
    bool wait_for(const std::function<bool(const sim::VScreen&)>& cond, int timeout_ms = 5000);
    // Waits until the screen shows the UTF-8 text somewhere.
    bool wait_text(const std::string& text, int timeout_ms = 5000);
    // Waits for the end: the exit code, 128 + signal, or -1 on timeout.
    int wait_exit(int timeout_ms = 5000);
    // Sends a signal to the program.
    void kill(int sig);
    // Changes the terminal's size (the program gets SIGWINCH); the virtual
    // screen starts blank at the new size.
    void resize(int rows, int cols);
    pid_t pid() const { return pid_; }

    // For timing (the benchmarks), a read at a time:
    // Reads what has arrived, waiting up to ms for the first byte; the
    // number of bytes read, 0 when none came.
    std::size_t read_some(int ms);
    // Reads until the condition holds on the screen, looking after every
    // read (and every step_ms without one); false after timeout_ms.
    bool until(const std::function<bool(const sim::VScreen&)>& cond, int timeout_ms = 5000, int step_ms = 50);
    // Reads until nothing has arrived for quiet_ms, at most max_ms in all.
    void settle(int quiet_ms = 700, int max_ms = 15000);
    // Types q and reads on until the program has ended, so that it never
    // blocks on a full terminal first: the exit as wait_exit says it.
    int quit(int timeout_ms = 60000);
    // When the last byte of output arrived.
    std::chrono::steady_clock::time_point last_byte;
    // False: the output is kept in `raw` only, not drawn on the screen
    // (output too large to be worth interpreting).
    bool feed_screen = true;
    // The program's peak memory in KiB, once it has ended.
    long maxrss_kb() const { return maxrss_kb_; }

    // The answer to ESC [ 6 n: empty for the cursor of the virtual screen
    // (a terminal drawing ambiguous-width characters one column wide), or
    // these bytes; `answer_dsr` false: no answer at all.
    std::string dsr_reply;
    bool answer_dsr = true;

    // The terminal's settings in the form of `stty -g`.
    std::string stty() const;
    const std::string& settings_before() const { return before_; }
    // Puts the terminal's settings back as they were before the start, as
    // a shell does when it takes the terminal back.
    void restore_settings();

    sim::VScreen screen;
    std::string raw;  // every byte the program wrote

private:
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    bool exited_ = false;
    std::string before_;
    struct termios* before_t_ = nullptr;
    std::string tail_;  // bytes that may begin a split ESC [ 6 n
    long maxrss_kb_ = 0;
    bool reap(bool block);
    void take(const std::string& bytes);
};

// Runs a command through /bin/sh and returns its standard output.
std::string shell(const std::string& cmd);

// A file's bytes; "" when it cannot be read.
std::string slurp(const std::string& path);

// A temporary directory removed at the end of the object.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
    void file(const std::string& rel, const std::string& contents = "");
    void dir(const std::string& rel);
};

}  // namespace e2e
