// Running the child tools: each found along PATH and started with an
// argument vector, never a shell line.
#pragma once

#include "common.h"

namespace adapt {

// The directory this program lies in (where the other DOS names are).
std::string selfdir();

// The host path of a tool found along PATH (absolute entries only, never
// this program's own directory); empty when there is none.
std::string findtool(const std::string& name);
// Runs a tool and waits for it: argv[0] is the tool's path. `cwd` empty:
// here. `extraenv`: NAME=value entries added to the environment. Output
// to `outfd` when it is not -1 (standard output otherwise). The exit
// status, or -1 when it could not start or was ended by a signal.
// `infd`, when not -1, is its standard input.
int runtool(const std::vector<std::string>& argv, const std::string& cwd = "",
            const std::vector<std::string>& extraenv = {}, int outfd = -1, int infd = -1);

// What a child tool may do: the largest file it may write (RLIMIT_FSIZE)
// and the processor seconds it may use (RLIMIT_CPU); 0 is no limit. A
// child that goes past one is ended by the system.
struct Limits {
    uint64_t fsize = 0;
    uint64_t cpu = 0;
};
// The limits of the children started from now on.
void childlimits(const Limits& l);

// runtool with its output (and, when `noinput`, its input) on /dev/null.
int runquiet(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& extraenv,
             bool noinput = false);

// Passes a signal that ends this program on to the tool running, if one
// is, and waits for it to end (a tool that outlives a short wait is
// killed), so that no tool goes on writing once this program is gone.
void endchild(int sig);

}  // namespace adapt
