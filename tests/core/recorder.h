// A simulated DOS that also records how each program was given its
// arguments: the kind of every piece ("n:" a name piece, "t:" a text
// piece) and, for an "@" argument, the response file's bytes while the
// program ran.
#pragma once

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../src/core/startup/startup.h"
#include "../sim/fixture.h"
#include "../sim/simdos.h"

namespace sim {

struct Seen {
    std::string program;
    std::vector<std::string> args;   // each argument's pieces joined
    std::vector<std::string> kinds;  // "t:-r2p1|", "n:C:\OUT\|", "t:@|n:C:\TMP\Velsko.0|"
    std::string resp;                // the response file's bytes, if one was named
    bool respexisted = false;
};

class Recorder : public SimDos {
public:
    using SimDos::SimDos;
    std::vector<Seen> seen;
    int exitcode = 0;  // what every program run ends with
    int run_program(const std::string& program, const std::vector<dos::CmdLine>& args) override {
        Seen s{program, {}, {}, {}, false};
        for (const dos::CmdLine& w : args) {
            std::string a, k;
            for (const dos::Piece& p : w) {
                a += p.text;
                k += (p.name ? "n:" : "t:") + p.text + "|";
            }
            s.args.push_back(a);
            s.kinds.push_back(k);
            std::string host;
            if (a.size() > 1 && a[0] == '@' && to_host(a.c_str() + 1, host)) {
                std::ifstream f(host, std::ios::binary);
                s.respexisted = static_cast<bool>(f);
                std::ostringstream o;
                o << f.rdbuf();
                s.resp = o.str();
            }
        }
        seen.push_back(s);
        SimDos::run_program(program, args);
        return exitcode;
    }
};

// A test of the work the core hands to programs: a Recorder on drive C:,
// the start directory C:\\, and C:\\TMP as the work directory (TMP).
class RecorderTest : public SimTestOn<Recorder> {
protected:
    void SetUp() override {
        SimTestOn<Recorder>::SetUp();
        std::strcpy(startdir, "C:\\");
        dos.make_dir('C', "TMP");
        dos.env["TMP"] = "C:\\TMP";
    }
};

}  // namespace sim
