// Programs run as processes for the tests that check a real binary's
// output: standard input from /dev/null, standard output and error caught
// in files of their own, never in the directory the program runs in.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace runproc {

struct Proc {
    int code = -1;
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

// Runs argv in cwd, in a session of its own (no terminal), with env
// entries set ("NAME=value") or removed ("NAME"); killed after `limit`
// seconds.
inline Proc run(const std::vector<std::string>& argv, const std::string& cwd,
                const std::vector<std::string>& env = {}, int limit = 60) {
    std::string out = catchfile(), err = catchfile();
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (chdir(cwd.c_str()) != 0) _exit(127);
        for (const std::string& e : env) {
            std::size_t eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_TRUNC);
        int e = open(err.c_str(), O_WRONLY | O_TRUNC);
        if (in < 0 || o < 0 || e < 0) _exit(127);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> av;
        for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        execvp(av[0], av.data());
        _exit(127);
    }
    Proc p;
    int status = 0;
    bool timedout = false;
    for (int waited = 0; pid > 0; ++waited) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (waited > limit * 100) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            timedout = true;
            break;
        }
        usleep(10000);
    }
    if (timedout) {
        p.err = "timed out";
    } else {
        if (pid > 0 && WIFEXITED(status)) p.code = WEXITSTATUS(status);
        p.out = slurp(out);
        p.err = slurp(err);
    }
    unlink(out.c_str());
    unlink(err.c_str());
    return p;
}

}  // namespace runproc
