#include "linuxdos.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "../core/sjis.h"
#include "../core/startup/startup.h"
#include "sjconv.h"

namespace host {

namespace {

volatile sig_atomic_t g_signal = 0;
LinuxDos* g_self = nullptr;

void on_signal(int sig) { g_signal = sig; }

void restore_at_exit() {
    if (g_self) g_self->restore_terminal();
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

bool executable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

LinuxDos::LinuxDos() {
    g_self = this;
    tty_in_ = isatty(0);
    if (tty_in_ && tcgetattr(0, &saved_) == 0) have_termios_ = true;
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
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
    // The program keeps its start directory in a DOS buffer of STARTDIR
    // bytes: a deeper one would name another directory as the work
    // directory, so work files go to /tmp then as well.
    std::string dosdir;
    if (to_dos(host_cwd(), dosdir) && dosdir.size() + 2 > static_cast<std::size_t>(STARTDIR))
        start_writable_ = false;
}

LinuxDos::~LinuxDos() {
    restore_terminal();
    if (g_self == this) g_self = nullptr;
}

void LinuxDos::restore_terminal() {
    if (!outbuf_.empty()) con_flush();
    if (raw_mode_ && have_termios_) tcsetattr(0, TCSAFLUSH, &saved_);
    raw_mode_ = false;
}

void LinuxDos::raw_on() {
    if (raw_mode_ || !have_termios_) return;
    struct termios t = saved_;
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &t) == 0) raw_mode_ = true;
}

uint16_t LinuxDos::devinfo(int handle) {
    if (isatty(handle)) return dos::DEV_CHAR | dos::DEV_FASTCON | 0x03;
    return 0;
}

void LinuxDos::con_out(uint8_t byte) {
    term_.put(byte, outbuf_);
    if (outbuf_.size() > 65536) con_flush();
}

void LinuxDos::con_flush() {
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
    for (;;) {
        check_break();
        if (eof_) {
            if (!raw_.empty()) {
                bool brk;
                dec_.decode(raw_, keys_, true, brk);
                if (brk) do_break();
                if (!keys_.empty()) return;
            }
            do_break();  // the end of the keys is the break
        }
        struct pollfd pfd{0, POLLIN, 0};
        con_flush();
        // The break signals are held from the last look at the flag until
        // the wait has begun, so that one arriving in between still ends
        // the wait instead of being noticed only at the next key.
        sigset_t held, old;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        sigprocmask(SIG_BLOCK, &held, &old);
        if (g_signal) {
            sigprocmask(SIG_SETMASK, &old, nullptr);
            do_break();
        }
        struct timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
        int r = ppoll(&pfd, 1, timeout_ms < 0 ? nullptr : &ts, &old);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            eof_ = true;
            continue;
        }
        if (r == 0) {
            // Nothing more came: what is pending is complete as it stands.
            if (!raw_.empty()) {
                bool brk;
                dec_.decode(raw_, keys_, true, brk);
                if (brk) do_break();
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
        bool brk;
        KeyDecoder::Result res = dec_.decode(raw_, keys_, false, brk);
        if (brk) do_break();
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
    keys_.clear();
    raw_.clear();
    tcflush(0, TCIFLUSH);
}

void LinuxDos::line_input(uint8_t* record) {
    std::size_t cap = record[0] ? record[0] - 1u : 0u;
    std::string line;
    auto echo = [this](const char* s) {
        for (; *s; ++s) con_out(static_cast<uint8_t>(*s));
    };
    for (;;) {
        uint8_t c = con_in();
        if (c == '\r') break;
        if (c == 0x1B) {
            line.assign(1, '\x1b');
            break;
        }
        if (c == 0x00) {
            if (con_status()) con_in();  // an extended key: not part of a line
            continue;
        }
        if (c == 0x08) {
            if (line.empty()) continue;
            std::size_t last = sj_lastchar(line.data(), line.size());
            bool wide = line.size() - last == 2;
            line.erase(last);
            echo(wide ? "\b\b  \b\b" : "\b \b");
            continue;
        }
        if (iskanji(c)) {
            uint8_t t = con_in();
            if (line.size() + 2 > cap) {
                con_out(0x07);
                continue;
            }
            line += static_cast<char>(c);
            line += static_cast<char>(t);
            con_out(c);
            con_out(t);
            continue;
        }
        if (c < 0x20) continue;
        if (line.size() + 1 > cap) {
            con_out(0x07);
            continue;
        }
        line += static_cast<char>(c);
        con_out(c);
    }
    record[1] = static_cast<uint8_t>(line.size());
    std::memcpy(record + 2, line.data(), line.size());
    record[2 + line.size()] = '\r';
    con_flush();
}

void LinuxDos::std_out(const char* bytes, std::size_t n) {
    write_all(1, sjis_to_utf8(std::string(bytes, n)));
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
    if (!s.empty() && s[0] == '/' && to_dos(s, out)) return true;
    out = utf8_to_sjis(s, true);
    return true;
}

std::string LinuxDos::host_piece(const dos::Piece& p) {
    if (!p.name) return sjis_to_utf8(p.text);
    std::string hp;
    if (p.text.empty() || !to_host(p.text.c_str(), hp)) return sjis_to_utf8(p.text);
    // A directory written with its closing separator ("C:\OUT\", "A:")
    // keeps it, so that a program still tells it for a directory.
    char last = p.text.back();
    bool dirform = last == '/' || last == ':' ||
                   (last == '\\' && sj_lastchar(p.text.data(), p.text.size()) == p.text.size() - 1);
    if (dirform && hp.back() != '/') hp += '/';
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
    if (found.empty() && !adapters_.empty()) found = look({adapters_}, name);
    if (found.empty()) found = look(path, ascii_lower(name));
    return found;
}

int LinuxDos::run_argv(const std::vector<std::string>& argv, bool via_path) {
    con_flush();
    restore_terminal();
    std::string prog = via_path ? find_program(argv[0]) : argv[0];
    std::string cwd = host_cwd();
    struct sigaction ign{}, old_int{}, old_quit{};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGINT, &ign, &old_int);
    sigaction(SIGQUIT, &ign, &old_quit);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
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
    if (pid > 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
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
        return run_argv({sh && *sh ? sh : "/bin/sh"}, false);
    }
    const char* comspec = ::getenv("COMSPEC");
    std::string shell = comspec && *comspec ? comspec : "/bin/sh";
    return run_argv({shell, "-c", line}, shell.find('/') == std::string::npos);
}

void LinuxDos::set_break_handler(void (*handler)()) { brk_ = handler; }

void LinuxDos::terminate(int code) {
    con_flush();
    restore_terminal();
    std::exit(code);
}

}  // namespace host
