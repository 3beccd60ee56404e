/*
 * Runs a program on a pseudo-terminal and lets a test type to it, read its screen and wait for its
 * end. The constructor opens the terminal, notes its settings and starts the child. From then on
 * the reading calls hand what arrives to take(), which keeps the raw bytes, feeds the virtual
 * screen and answers cursor position queries. Nothing reads in the background, so the screen
 * advances only while a test calls one of the waiting or reading methods. reap() collects the exit
 * status once, and the other methods rely on its exited_ flag.
 */
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace e2e {

namespace {

// The steady clock keeps the timeouts right when the system time is changed.
long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The parent keeps its own slave descriptor open, so the terminal settings can still be read and
// restored after the program has ended.
PtyRun::PtyRun(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env,
               int rows, int cols)
    : screen(rows, cols, sim::VScreen::UTF8) {
    struct winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) std::abort();
    // Taken before the fork, so these are the settings the program finds, not ones it has already
    // changed.
    before_ = stty();
    before_t_ = new struct termios;
    tcgetattr(slave_, before_t_);
    // VSK_ALTSCREEN=0: the program's last screen stays on the terminal for
    // the test to read; the alternate screen's own tests set it to 1.
    std::vector<std::string> envs = {"TERM=xterm", "LANG=C.UTF-8", "HOME=" + cwd,
                                     std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
                                     "VSK_ALTSCREEN=0"};
    // An entry given for a name of the fixed set takes its place; a name
    // alone removes it.
    for (const std::string& e : env) {
        std::size_t eq = e.find('=');
        // The "=" belongs to the key, so that "TERM" does not match an entry such as "TERMINFO=x".
        // "VSK_ALTSCREEN=1" replaces the default entry, and "LANG" alone removes that one.
        std::string key = e.substr(0, eq) + "=";
        auto same = std::find_if(envs.begin(), envs.end(), [&](const std::string& f) { return f.rfind(key, 0) == 0; });
        if (eq == std::string::npos) {
            if (same != envs.end()) envs.erase(same);
        } else if (same != envs.end()) {
            *same = e;
        } else {
            envs.push_back(e);
        }
    }
    pid_ = fork();
    if (pid_ == 0) {
        // The order matters: only a session leader without a terminal can take the slave as its
        // controlling one, which is what makes Ctrl-C and size changes reach the program as
        // signals.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        // If the slave already is descriptor 0, 1 or 2, closing it would take away a standard
        // stream.
        if (slave_ > 2) close(slave_);
        close(master_);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> av, ev;
        for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        for (const std::string& e : envs) ev.push_back(const_cast<char*>(e.c_str()));
        ev.push_back(nullptr);
        // There is no search along PATH, so argv[0] must be a path, and a relative one counts from
        // cwd. _exit leaves without running the exit handlers copied from the test process; status
        // 127 tells a failed start from 126, a failed chdir.
        execve(av[0], av.data(), ev.data());
        _exit(127);
    }
}

// A child still running is killed and waited for, so that no process or zombie outlives the test.
PtyRun::~PtyRun() {
    if (!exited_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    delete before_t_;
}

void PtyRun::restore_settings() { tcsetattr(slave_, TCSANOW, before_t_); }

void PtyRun::send(const std::string& bytes) {
    std::size_t off = 0;
    // A write may take just part of the bytes, so the rest is sent from the new offset; an error
    // ends the sending silently.
    while (off < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + off, bytes.size() - off);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
    }
}

// Keeps reading for the whole time, unlike read_some(), which returns after one piece. Once the
// time is up, poll gets 0 and bytes already waiting are still taken.
void PtyRun::pump(int ms) {
    long long end = now_ms() + ms;
    for (;;) {
        int left = static_cast<int>(end - now_ms());
        if (left < 0) left = 0;
        struct pollfd p{master_, POLLIN, 0};
        int r = poll(&p, 1, left);
        if (r <= 0) return;
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return;
        take(std::string(buf, static_cast<std::size_t>(n)));
    }
}

std::size_t PtyRun::read_some(int ms) {
    struct pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return 0;
    char buf[65536];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return 0;
    take(std::string(buf, static_cast<std::size_t>(n)));
    return static_cast<std::size_t>(n);
}

bool PtyRun::until(const std::function<bool(const sim::VScreen&)>& cond, int timeout_ms, int step_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!cond(screen)) {
        if (std::chrono::steady_clock::now() > end) return false;
        read_some(step_ms);
    }
    return true;
}

// Ends at the first pause of quiet_ms without output, or after about max_ms if the output goes on.
void PtyRun::settle(int quiet_ms, int max_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
    while (read_some(quiet_ms) && std::chrono::steady_clock::now() < end) {
    }
}

int PtyRun::quit(int timeout_ms) {
    send("q");
    long long end = now_ms() + timeout_ms;
    // Reading goes on during the wait, as a program blocked on a full terminal buffer could not
    // exit. On a timeout the result is -1 and the program is left running.
    while (!reap(false)) {
        if (now_ms() >= end) return -1;
        read_some(20);
    }
    return status_;
}

void PtyRun::take(const std::string& bytes) {
    last_byte = std::chrono::steady_clock::now();
    raw += bytes;
    if (!feed_screen) {
        // Only the cursor position report is looked for.
        for (std::size_t q = 0; (q = bytes.find("\x1b[6n", q)) != std::string::npos; q += 4)
            if (answer_dsr) send(dsr_reply.empty() ? "\x1b[1;1R" : dsr_reply);
        return;
    }
    static const std::string dsr = "\x1b[6n";
    std::string s = tail_ + bytes;
    tail_.clear();
    std::size_t from = 0;
    // The text before a query goes to the screen first, so the reply gives the cursor as it stood
    // when the program asked, not after later output in the same piece.
    for (;;) {
        std::size_t at = s.find(dsr, from);
        if (at == std::string::npos) break;
        screen.feed(s.substr(from, at - from));
        if (answer_dsr && !dsr_reply.empty()) {
            send(dsr_reply);
        } else if (answer_dsr) {
            send("\x1b[" + std::to_string(screen.cur_row()) + ";" + std::to_string(screen.cur_col()) + "R");
        }
        from = at + dsr.size();
    }
    // A piece at the end that may be the start of the sequence waits.
    std::size_t keep = 0;
    // Tries the longest beginning first, 3 bytes at most. A piece ending in ESC and "[" keeps
    // those 2 back, and the next call puts them in front of its bytes; without this a split query
    // would go unanswered.
    for (std::size_t k = std::min<std::size_t>(dsr.size() - 1, s.size() - from); k > 0; --k) {
        if (s.compare(s.size() - k, k, dsr, 0, k) == 0) {
            keep = k;
            break;
        }
    }
    screen.feed(s.substr(from, s.size() - from - keep));
    tail_ = s.substr(s.size() - keep);
}

// The kernel tells the program of the new size by SIGWINCH. The virtual screen starts again blank,
// so a test sees just what is drawn afterwards.
void PtyRun::resize(int rows, int cols) {
    struct winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
    screen = sim::VScreen(rows, cols, sim::VScreen::UTF8);
}

// The condition is tested before the time, so output from the last pump still counts.
bool PtyRun::wait_for(const std::function<bool(const sim::VScreen&)>& cond, int timeout_ms) {
    long long end = now_ms() + timeout_ms;
    for (;;) {
        if (cond(screen)) return true;
        if (now_ms() >= end) return false;
        pump(20);
    }
}

// The text must lie within one row, as dump() puts a newline between rows.
bool PtyRun::wait_text(const std::string& text, int timeout_ms) {
    return wait_for([&](const sim::VScreen& s) { return s.dump().find(text) != std::string::npos; }, timeout_ms);
}

// A child can be waited for only once, so the result is kept and later calls return at once. A
// death by signal becomes 128 plus its number: SIGKILL gives 137.
bool PtyRun::reap(bool block) {
    if (exited_) return true;
    int st;
    struct rusage ru{};
    pid_t r = wait4(pid_, &st, block ? 0 : WNOHANG, &ru);
    if (r == pid_) {
        maxrss_kb_ = ru.ru_maxrss;
        exited_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return true;
    }
    return false;
}

int PtyRun::wait_exit(int timeout_ms) {
    long long end = now_ms() + timeout_ms;
    while (!reap(false)) {
        if (now_ms() >= end) return -1;
        pump(20);
    }
    // The program may have written its last bytes just before ending; this collects them for the
    // screen.
    pump(10);
    return status_;
}

void PtyRun::kill(int sig) {
    // After reaping, the process number may belong to another process, so no signal is sent.
    if (!exited_) ::kill(pid_, sig);
}

// Puts the flags and control characters into one string, so that settings from before and after a
// run can be compared as text.
std::string PtyRun::stty() const {
    struct termios t;
    if (tcgetattr(slave_, &t) != 0) return "?";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%x:%x:%x:%x", static_cast<unsigned>(t.c_iflag), static_cast<unsigned>(t.c_oflag),
                  static_cast<unsigned>(t.c_cflag), static_cast<unsigned>(t.c_lflag));
    std::string s = buf;
    for (int i = 0; i < NCCS; ++i) {
        std::snprintf(buf, sizeof buf, ":%x", static_cast<unsigned>(t.c_cc[i]));
        s += buf;
    }
    return s;
}

// Returns the standard output alone. The exit status is dropped, and a pipe that cannot be opened
// gives an empty string.
std::string shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// A file that cannot be opened reads as empty.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/vske2eXXXXXX";
    const char* d = mkdtemp(tmpl);
    if (!d) std::abort();
    path = d;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code form does not throw on a file system error, which inside a destructor would
    // end the test process.
    std::filesystem::remove_all(path, ec);
}

void TempDir::file(const std::string& rel, const std::string& contents) {
    std::filesystem::path p = path + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << contents;
}

void TempDir::dir(const std::string& rel) { std::filesystem::create_directories(path + "/" + rel); }

}  // namespace e2e
