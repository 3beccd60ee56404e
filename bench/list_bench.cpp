// Speed of the directory list, measured from outside: the real binary in a
// pseudo-terminal of 24 x 80 on a directory of 1098 files.
//
//   first screen   time from the start of the process to the complete
//                  first screen (title, every cell of page 1, key line)
//   cursor key     time from a cursor key sent to the complete redraw, the
//                  bytes the terminal received for it and the number of
//                  write() calls the program made (from /proc/PID/io)
//
// Prints medians (and the 10th and 90th percentiles) of many runs.
// Usage: list_bench [runs] [keys]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/sim/vscreen.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Child {
    pid_t pid = -1;
    int master = -1;
    sim::VScreen screen{24, 80, sim::VScreen::UTF8};
    std::string raw;

    Child(const std::string& dir) {
        struct winsize ws{};
        ws.ws_row = 24;
        ws.ws_col = 80;
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            const char* env[] = {"TERM=xterm", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", nullptr};
            const char* argv[] = {VSK_BIN, nullptr};
            execve(argv[0], const_cast<char**>(argv), const_cast<char**>(env));
            _exit(127);
        }
        if (pid < 0) std::abort();
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(master);
    }
    // Reads what has arrived, waiting up to ms for the first byte.
    std::size_t pump(int ms) {
        struct pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return 0;
        char buf[65536];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return 0;
        std::string s(buf, static_cast<std::size_t>(n));
        raw += s;
        screen.feed(s);
        return s.size();
    }
    template <class F>
    bool until(F cond, int timeout_ms = 5000) {
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!cond(screen)) {
            if (Clock::now() > end) return false;
            pump(50);
        }
        return true;
    }
    void send(const std::string& s) {
        if (write(master, s.data(), s.size()) != static_cast<ssize_t>(s.size())) std::abort();
    }
    long writes() {
        std::ifstream io("/proc/" + std::to_string(pid) + "/io");
        std::string key;
        long v;
        while (io >> key >> v)
            if (key == "syscw:") return v;
        return -1;
    }
    int wait_exit() {
        int st = 0;
        waitpid(pid, &st, 0);
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

bool cursor_at(const sim::VScreen& s, int row, int col) {
    return s.at(row + 1, (col - 1) * 16 + 2).attr == sim::sgr("7;46");
}

// Title, the last cell of page 1 and the archiver name on the bottom line.
bool first_screen(const sim::VScreen& s) {
    return s.row_text(1).find("1098files.") != std::string::npos && s.text(23, 66, 11) == "F0110.TXT  " &&
           s.text(24, 74, 3) == "LHA" && cursor_at(s, 1, 1);
}

struct Stats {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double pct(double p) {
        std::sort(v.begin(), v.end());
        return v[static_cast<std::size_t>(p * (v.size() - 1) + 0.5)];
    }
};

// Cursor-position sequences (ESC [ row ; col H) in a byte stream.
int locates(const std::string& s) {
    int n = 0;
    for (std::size_t i = 0; (i = s.find("\x1b[", i)) != std::string::npos; ++i) {
        std::size_t j = i + 2;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
        if (j < s.size() && s[j] == 'H') ++n;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    int keys = argc > 2 ? std::atoi(argv[2]) : 200;

    char tmpl[] = "/tmp/vlbenchXXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = tmpl;
    for (int i = 1; i <= 1098; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "/F%04d.TXT", i);
        std::ofstream(dir + n) << "0123456789";
    }

    Stats first;
    for (int r = 0; r < runs; ++r) {
        Clock::time_point t0 = Clock::now();
        Child c(dir);
        if (!c.until(first_screen)) {
            std::fprintf(stderr, "no first screen:\n%s\n", c.screen.dump().c_str());
            return 1;
        }
        first.add(ms_since(t0));
        c.send("q");
        c.wait_exit();
    }

    Stats keytime, keybytes, keywrites, keylocates;
    {
        Child c(dir);
        if (!c.until(first_screen)) return 1;
        c.pump(100);  // nothing more should come
        for (int k = 0; k < keys; ++k) {
            bool right = k % 2 == 0;
            long w0 = c.writes();
            std::size_t b0 = c.raw.size();
            Clock::time_point t0 = Clock::now();
            c.send(right ? "\x1b[C" : "\x1b[D");
            int col = right ? 2 : 1, other = right ? 1 : 2;
            if (!c.until([&](const sim::VScreen& s) { return cursor_at(s, 1, col) && !cursor_at(s, 1, other); })) {
                std::fprintf(stderr, "no redraw after key %d\n", k);
                return 1;
            }
            keytime.add(ms_since(t0));
            while (c.pump(5)) {
            }
            keybytes.add(static_cast<double>(c.raw.size() - b0));
            keywrites.add(static_cast<double>(c.writes() - w0));
            keylocates.add(locates(c.raw.substr(b0)));
        }
        c.send("q");
        c.wait_exit();
    }
    std::filesystem::remove_all(dir);

    std::printf("directory list, 1098 files, 24 x 80 pseudo-terminal\n");
    std::printf("first screen:  median %.2f ms  (p10 %.2f, p90 %.2f; %d runs)\n", first.pct(0.5), first.pct(0.1),
                first.pct(0.9), runs);
    std::printf("cursor key:    median %.3f ms  (p10 %.3f, p90 %.3f; %d keys)\n", keytime.pct(0.5), keytime.pct(0.1),
                keytime.pct(0.9), keys);
    std::printf("               median %.0f bytes, %.0f write() calls, %.0f cursor positionings (max %.0f writes)\n",
                keybytes.pct(0.5), keywrites.pct(0.5), keylocates.pct(0.5), keywrites.pct(1.0));
    return 0;
}
