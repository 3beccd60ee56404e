// Velsko on Linux: sets up the DOS services and hands the program its DOS
// command line.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../text/sjis.h"
#include "../core/startup/vskmain.h"
#include "linuxdos.h"
#include "sjconv.h"

#ifndef VSK_LIBEXEC_REL
#define VSK_LIBEXEC_REL "../libexec/velsko"
#endif
#ifndef VSK_LOCALE_REL
#define VSK_LOCALE_REL "../share/locale"
#endif

// A directory the program needs: `beside` in its own directory `dir` (with
// its closing "/") in the build tree, else `installed`, the way there
// from the install's bin directory. Never the current directory. The
// adapters: beside as "adapters", installed in libexec; the compiled
// message catalogs: beside as "locale", installed in share/locale.
static std::string own_dir(const std::string& dir, const char* beside, const char* installed) {
    struct stat st;
    std::string here = dir + beside;
    if (::stat(here.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return here;
    std::string there = dir + installed;
    char real[PATH_MAX];
    if (::realpath(there.c_str(), real)) return real;
    return there;
}

int main(int argc, char** argv) {
    // What earlier runs killed outright left of their private work
    // directories goes first.
    host::WorkSpaces::sweep(host::WorkSpaces::parent());
    static host::LinuxDos dos_on_linux;
    dos::services = &dos_on_linux;
    dos_on_linux.ask_width();

    // The program's own path, in DOS form, with ".EXE" when its name has no
    // extension, so that its configuration file is vsk.cfg beside it.
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string(argv[0]);
    std::string dir = self.substr(0, self.rfind('/') + 1);
    dos_on_linux.set_adapter_dir(own_dir(dir, "adapters", VSK_LIBEXEC_REL));
    dos_on_linux.set_catalog_dir(own_dir(dir, "locale", VSK_LOCALE_REL));
    std::string dosself;
    if (!dos_on_linux.to_dos(self, dosself)) dosself = host::utf8_to_sjis(self, true);
    // The last separator found character by character: the second byte of
    // a double-byte character may be 0x5C.
    const char* sep = sj_strrpbrk(dosself.c_str(), "\\:");
    if (!std::strchr(sep ? sep : dosself.c_str(), '.')) dosself += ".EXE";

    std::vector<std::string> args{dosself};
    for (int i = 1; i < argc; ++i) args.push_back(host::utf8_to_sjis(argv[i], true));
    std::vector<char*> av;
    for (std::string& a : args) av.push_back(&a[0]);
    av.push_back(nullptr);
    int code = vsk_main(static_cast<int>(args.size()), av.data());
    // The refusal without a terminal went to standard output as the program
    // writes it; one line where a user who redirected standard error looks.
    if (code == 2 && !isatty(2)) {
        static const char line[] = "vsk: the screen is drawn on standard error, which must be a terminal\n";
        ssize_t r = write(2, line, sizeof line - 1);
        (void)r;
    }
    dos_on_linux.terminate(code);
}
