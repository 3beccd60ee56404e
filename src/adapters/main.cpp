// The DOS archivers, pager and editor words on Linux: one program started
// under each DOS name (LHA, PKUNPAK, PAK, PKUNZIP, PKZIP, KEPO, LESS, VZ).
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../text/sjis.h"
#include "adapters.h"
#include "common.h"

namespace {

void onsignal(int sig) {
    adapt::endchild(sig);
    adapt::droptemp();
    signal(sig, SIG_DFL);
    raise(sig);
}

struct Entry {
    const char* name;
    int (*run)(int, char**);
};

// ZIP is served by a program of its own, the one that links libarchive,
// so that the others start without loading it; so are the kinds read
// through libarchive (UNPACK), by one linked statically, which the program
// starts for every listing.
#ifdef ADAPTER_ZIP
const Entry ENTRIES[] = {{"PKUNZIP", adapt::pkunzip_main}, {"PKZIP", adapt::pkzip_main}};
#elif defined(ADAPTER_UNPACK)
const Entry ENTRIES[] = {{"UNPACK", adapt::unpack_main}};
#else
const Entry ENTRIES[] = {
    {"LHA", adapt::lha_main}, {"PKUNPAK", adapt::pkunpak_main}, {"PAK", adapt::pak_main},
    {"KEPO", adapt::kepo_main}, {"LESS", adapt::less_main},      {"VZ", adapt::vz_main},
};
#endif

}  // namespace

int main(int argc, char** argv) {
    std::string self = adapt::basename_of(argv[0] ? argv[0] : "");
    // DOS names are case-blind; a ".EXE" or ".COM" is the same program.
    std::string up;
    for (char c : self) up += static_cast<char>(asciiupper(static_cast<unsigned char>(c)));
    std::size_t dot = up.find('.');
    if (dot != std::string::npos) up.resize(dot);
    adapt::tool = up.empty() ? std::string("ADAPTER") : up;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, onsignal);
    for (const Entry& e : ENTRIES)
        if (up == e.name) return e.run(argc, argv);
    adapt::fail("started as " + adapt::shown(self) + ": not one of LHA, PKUNPAK, PAK, PKUNZIP, PKZIP, UNPACK, KEPO, LESS, VZ");
}
