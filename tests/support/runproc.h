// The one way the tests and the benchmarks start a program as a process:
// standard input from /dev/null, standard output and error caught in files
// of their own (never in the directory the program runs in) or sent where
// asked, in a session of its own (no terminal; the whole process group can
// be signalled as -pid). Waiting for the end is exact: the wait wakes when
// the process ends, not at the next look.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace runproc {

struct Proc {
    int code = -1;  // the exit code; -1 when it ended by a signal or could not run
    std::string out, err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A new empty file of a private name for caught output; its path.
inline std::string catchfile() {
    const char* tmp = getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/vsk-test-XXXXXX";
    std::vector<char> name(t.begin(), t.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    return name.data();
}

// Where the output goes: caught in a file of its own (read by finish), or
// into the file at a path ("/dev/null" throws it away).
struct To {
    To() = default;
    To(const std::string& p) : path(p) {}
    To(const char* p) : path(p) {}
    std::string path;  // empty: caught
};

// How a program is started beyond its arguments and directory.
struct How {
    // Entries set ("NAME=value") or removed ("NAME") in this process's
    // environment; with `onlyenv`, the whole environment instead.
    std::vector<std::string> env;
    bool onlyenv = false;
    To out, err;
};

// A program started and not yet waited for.
struct Started {
    pid_t pid = -1;
    bool failed = false;   // it could not be started (no such program or directory)
    std::string out, err;  // the files of caught output ("" when not caught)
};

namespace detail {

inline std::vector<std::string> environment(const How& how) {
    std::vector<std::string> envs;
    if (!how.onlyenv)
        for (char** e = environ; *e; ++e) envs.push_back(*e);
    for (const std::string& e : how.env) {
        std::size_t eq = e.find('=');
        std::string key = e.substr(0, eq) + "=";
        for (std::size_t i = 0; i < envs.size();)
            if (envs[i].compare(0, key.size(), key) == 0) envs.erase(envs.begin() + static_cast<long>(i));
            else ++i;
        if (eq != std::string::npos) envs.push_back(e);
    }
    return envs;
}

// argv[0] as a path: a bare name is looked up along the PATH the program
// gets, as execvp in it would.
inline std::string resolve(const std::string& name, const std::vector<std::string>& envs) {
    if (name.find('/') != std::string::npos) return name;
    std::string path = "/usr/bin:/bin";
    for (const std::string& e : envs)
        if (e.compare(0, 5, "PATH=") == 0) path = e.substr(5);
    for (std::size_t from = 0;;) {
        std::size_t to = path.find(':', from);
        std::string dir = path.substr(from, to == std::string::npos ? std::string::npos : to - from);
        std::string cand = (dir.empty() ? "." : dir) + "/" + name;
        if (access(cand.c_str(), X_OK) == 0) return cand;
        if (to == std::string::npos) return name;
        from = to + 1;
    }
}

}  // namespace detail

// Starts argv in cwd; returns at once.
inline Started start(const std::vector<std::string>& argv, const std::string& cwd, const How& how = {}) {
    Started s;
    s.out = how.out.path.empty() ? catchfile() : "";
    s.err = how.err.path.empty() ? catchfile() : "";
    std::vector<std::string> envs = detail::environment(how);
    std::string prog = detail::resolve(argv.at(0), envs);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, s.out.empty() ? how.out.path.c_str() : s.out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, s.err.empty() ? how.err.path.c_str() : s.err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSID);
    std::vector<char*> av, ev;
    for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    for (const std::string& e : envs) ev.push_back(const_cast<char*>(e.c_str()));
    ev.push_back(nullptr);
    if (posix_spawn(&s.pid, prog.c_str(), &fa, &at, av.data(), ev.data()) != 0) {
        s.pid = -1;
        s.failed = true;
    }
    posix_spawnattr_destroy(&at);
    posix_spawn_file_actions_destroy(&fa);
    return s;
}

// Waits for the end, up to `limit` seconds (then the process group is
// killed and the result says "timed out"); reads and removes the caught
// output.
inline Proc finish(Started& s, int limit = 60) {
    Proc p;
    int status = 0;
    bool ended = false, timedout = false;
    if (s.pid > 0) {
        int fd = static_cast<int>(syscall(SYS_pidfd_open, s.pid, 0));
        if (fd >= 0) {
            struct pollfd w{fd, POLLIN, 0};
            timedout = poll(&w, 1, limit * 1000) == 0;
            close(fd);
        } else {
            // No process descriptors: looked at every 10 ms.
            for (int waited = 0; !ended; ++waited) {
                ended = waitpid(s.pid, &status, WNOHANG) == s.pid;
                if (!ended && waited > limit * 100) timedout = true;
                if (timedout) break;
                if (!ended) usleep(10000);
            }
        }
        if (timedout) {
            kill(-s.pid, SIGKILL);
            kill(s.pid, SIGKILL);
        }
        if (!ended) waitpid(s.pid, &status, 0);
        if (!timedout && WIFEXITED(status)) p.code = WEXITSTATUS(status);
    } else if (s.failed) {
        p.code = 127;  // as a shell says it
    }
    if (timedout) {
        p.err = "timed out";
    } else {
        if (!s.out.empty()) p.out = slurp(s.out);
        if (!s.err.empty()) p.err = slurp(s.err);
    }
    if (!s.out.empty()) unlink(s.out.c_str());
    if (!s.err.empty()) unlink(s.err.c_str());
    s.pid = -1;
    return p;
}

// Runs argv in cwd with env entries set ("NAME=value") or removed
// ("NAME"); killed after `limit` seconds.
inline Proc run(const std::vector<std::string>& argv, const std::string& cwd,
                const std::vector<std::string>& env = {}, int limit = 60) {
    How how;
    how.env = env;
    Started s = start(argv, cwd, how);
    return finish(s, limit);
}

}  // namespace runproc
