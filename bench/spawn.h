// What the benchmarks that time whole processes share: running one
// command and the median of a set of timings.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Runs argv (argv[0] a path, or a name looked up along PATH) in cwd (the
// benchmark's own current directory changes to it) with its input from
// /dev/null, its output to `out` (/dev/null when empty), its errors thrown
// away, and the environment `envp` (this process's when null). The exit
// code, -1 when it could not be run, and the wall time in seconds.
inline int spawn(const std::vector<std::string>& argv, const std::string& cwd, double* seconds = nullptr,
                 const std::string& out = "", char* const* envp = nullptr) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> av;
    for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    if (chdir(cwd.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return -1;
    }
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid;
    int rc = posix_spawnp(&pid, av[0], &fa, nullptr, av.data(), envp ? envp : environ);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    posix_spawn_file_actions_destroy(&fa);
    if (seconds) *seconds = static_cast<double>(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
    if (rc != 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The median (of an even count, the mean of the middle two); 0 for none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace bench
