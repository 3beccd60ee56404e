// What the benchmarks share: running a command and timing it (through the
// tests' process starter), a program in a pseudo-terminal (the tests'
// runner, with the benchmarks' environment), and the median of a set of
// timings.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../tests/support/pty.h"
#include "../tests/support/runproc.h"

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Runs argv (argv[0] a path, or a name looked up along PATH) in cwd with
// its input from /dev/null, its output to `out` (/dev/null when empty), its
// errors thrown away, and the environment `envp` (this process's when
// null). The exit code, -1 when it could not be run, and the wall time in
// seconds.
inline int spawn(const std::vector<std::string>& argv, const std::string& cwd, double* seconds = nullptr,
                 const std::string& out = "", char* const* envp = nullptr) {
    runproc::How how;
    how.out = out.empty() ? "/dev/null" : out;
    how.err = "/dev/null";
    if (envp) {
        how.onlyenv = true;
        for (char* const* e = envp; *e; ++e) how.env.push_back(*e);
    }
    // The benchmark's own current directory changes to it, as the caller
    // may rely on.
    if (chdir(cwd.c_str()) != 0) return -1;
    Clock::time_point t0 = Clock::now();
    runproc::Started s = runproc::start(argv, cwd, how);
    runproc::Proc p = runproc::finish(s, 3600);
    if (seconds) *seconds = ms_since(t0) / 1000;
    return s.failed ? -1 : p.code;
}

// A program in a pseudo-terminal of rows x cols, started in dir with TERM,
// LANG and PATH=/usr/bin:/bin set, no HOME, and the `env` entries added.
struct PtyChild : e2e::PtyRun {
    PtyChild(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
             int rows = 24, int cols = 80)
        : PtyRun(args, dir, withbase(env), rows, cols) {}

private:
    static std::vector<std::string> withbase(const std::vector<std::string>& env) {
        std::vector<std::string> e{"PATH=/usr/bin:/bin", "HOME"};
        e.insert(e.end(), env.begin(), env.end());
        return e;
    }
};

// The median (of an even count, the mean of the middle two); 0 for none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace bench
