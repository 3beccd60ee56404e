// Programs run from the program: the command lines made host argument
// lists, programs found along PATH and among the adapters, and run on the
// terminal handed over and taken back.
#include "linuxdos.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "../text/sjis.h"
#include "adapter_words.inc"
#include "sjconv.h"
#include "terminal.h"

namespace host {

using namespace term;

namespace {

volatile sig_atomic_t g_chld = 0;

// Back to the alternate screen without clearing it, when an outside
// program that used it too has left it (the pager, an editor); nothing
// where the terminal is still on it.
const char ALT_AGAIN[] = "\x1b[?47h";

void on_chld(int) { g_chld = 1; }

// The signals that end the wait for an outside program: the break
// signals and the program's end or stop.
sigset_t program_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : break_signals) sigaddset(&set, sig);
    sigaddset(&set, SIGCHLD);
    return set;
}

// The child's side of running a program: the signals as a program
// expects them, the current directory, the adapters on the PATH, then the
// program itself; 127 when it cannot be run.
[[noreturn]] void exec_program(const std::string& prog, const std::vector<std::string>& argv, const std::string& cwd,
                               const std::string& adapters, const sigset_t& old_mask) {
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
    if (!adapters.empty()) {
        const char* path = ::getenv("PATH");
        std::string p = path && *path ? std::string(path) + ":" + adapters : adapters;
        setenv("PATH", p.c_str(), 1);
    }
    std::vector<char*> av;
    for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    execv(prog.c_str(), av.data());
    _exit(127);
}

// The terminal back to Velsko's process group, from one a program gave it
// to.
void take_terminal() {
    sigset_t ttou, was;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &was);
    tcsetpgrp(0, getpgrp());
    sigprocmask(SIG_SETMASK, &was, nullptr);
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string ascii_lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

bool executable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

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
    if (pid == 0) exec_program(prog, argv, cwd, adapters_, old_mask);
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
    if (foreground && tcgetpgrp(0) != getpgrp()) take_terminal();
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

}  // namespace host
