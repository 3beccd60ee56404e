// What the benchmarks that drive the real binary share: a child in a
// pseudo-terminal whose output is read into a UTF-8 virtual screen, keys
// written to it, and waits on what the screen shows.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/sim/vscreen.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct PtyChild {
    pid_t pid = -1;
    int master = -1;
    sim::VScreen screen;
    std::string raw;               // every byte the program wrote
    Clock::time_point last_byte;  // when the last of them arrived

    // Starts args[0] with its arguments in dir, in a terminal of rows x
    // cols, with TERM, LANG and PATH set and the `env` entries added.
    PtyChild(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
             int rows = 24, int cols = 80)
        : screen(rows, cols, sim::VScreen::UTF8) {
        struct winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        std::vector<std::string> e{"TERM=xterm", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
        e.insert(e.end(), env.begin(), env.end());
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            std::vector<char*> argv, envp;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            for (const std::string& a : e) envp.push_back(const_cast<char*>(a.c_str()));
            envp.push_back(nullptr);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (pid < 0) std::abort();
    }
    ~PtyChild() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(master);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    // Reads what has arrived, waiting up to ms for the first byte; a
    // cursor-position query is answered as a terminal would, at once, with
    // the position reached by the bytes before it.
    std::size_t pump(int ms) {
        struct pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return 0;
        char buf[65536];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return 0;
        std::string s(buf, static_cast<std::size_t>(n));
        last_byte = Clock::now();
        raw += s;
        std::size_t from = 0;
        for (std::size_t q; (q = s.find("\x1b[6n", from)) != std::string::npos; from = q + 4) {
            screen.feed(s.substr(from, q - from));
            send("\x1b[" + std::to_string(screen.cur_row()) + ";" + std::to_string(screen.cur_col()) + "R");
        }
        screen.feed(s.substr(from));
        return s.size();
    }
    void send(const std::string& s) {
        if (write(master, s.data(), s.size()) != static_cast<ssize_t>(s.size())) std::abort();
    }
    // Reads until the screen satisfies cond, looking every step_ms; false
    // after timeout_ms.
    template <class F>
    bool until(F cond, int timeout_ms = 5000, int step_ms = 50) {
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!cond(screen)) {
            if (Clock::now() > end) return false;
            pump(step_ms);
        }
        return true;
    }
    // Reads until nothing has arrived for quiet_ms.
    void settle(int quiet_ms = 700) {
        Clock::time_point end = Clock::now() + std::chrono::seconds(15);
        while (pump(quiet_ms) && Clock::now() < end) {
        }
    }
    // Q, and what the program still writes read on, so that it never
    // blocks on a full terminal before it can end.
    void quit() {
        send("q");
        while (waitpid(pid, nullptr, WNOHANG) == 0) pump(20);
        pid = -1;
    }
};

}  // namespace bench
