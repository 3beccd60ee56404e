// The DOS services on Linux: the object and its set-up, the environment,
// the work space, the end of the program.
#include "linuxdos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "sjconv.h"
#include "terminal.h"

namespace host {

using namespace term;

LinuxDos::LinuxDos() {
    tty_in_ = isatty(0);
    if (tty_in_ && tcgetattr(0, &saved_) == 0) have_termios_ = true;
    g_saved = saved_;
    catch_signals(this);
    map_drive('C', "/");
    char cwd[4096];
    // A start directory that was deleted has no path any more: the shell's
    // PWD names it, so that the scan finds nothing there instead of
    // listing another directory.
    if (getcwd(cwd, sizeof cwd)) set_current_host_dir(cwd);
    else if (const char* pwd = ::getenv("PWD"); pwd && pwd[0] == '/') set_current_host_dir(pwd, false);
    else set_current_host_dir("/nonexistent/start-directory-gone", false);
    start_writable_ = access(".", W_OK | X_OK) == 0;
    // The program keeps its start directory in a DOS buffer of Reach::STARTDIR
    // bytes: a deeper one would name another directory as the work
    // directory, so work files go to /tmp then as well.
    std::string dosdir;
    if (to_dos(host_cwd(), dosdir) && dosdir.size() + 2 > static_cast<std::size_t>(dos::Reach::STARTDIR))
        start_writable_ = false;
}

LinuxDos::~LinuxDos() {
    restore_terminal();
    release_signals(this);
}

void LinuxDos::mouse(bool on) { mouse_wanted_ = on; }

bool LinuxDos::mouse_event(dos::MouseEvent& e) {
    if (dec_.mice.empty()) return false;
    e = dec_.mice.front();
    dec_.mice.pop_front();
    return true;
}

dos::Reach LinuxDos::reach() {
    dos::Reach r;
    r.entries = ENTRIES;
    r.bigsizes = true;
    r.wholenames = true;
    r.keepplace = true;
    r.wildpatterns = true;
    r.morecommands = true;  // the adapters pack into ZIP and ARC archives too
    r.cfgword = dos::CFGWORD_MAX;
    r.lazystat = true;
    r.privatework = true;
    r.typeahead = true;
    r.unixfacts = true;
    r.saywhy = true;
    r.pathmax = PATH_MAX - 1;
    r.filework = true;
    return r;
}

uint16_t LinuxDos::devinfo(int handle) {
    if (isatty(handle)) return dos::DEV_CHAR | dos::DEV_FASTCON | 0x03;
    return 0;
}

void LinuxDos::std_out(const char* bytes, std::size_t n) {
    write_all(1, sjis_to_utf8(std::string(bytes, n)));
}

void LinuxDos::std_err(const char* bytes, std::size_t n) {
    write_all(2, sjis_to_utf8(std::string(bytes, n)));
}

void LinuxDos::last_word(const char* text, const char* path) {
    std::string where;
    if (!to_host(path, where)) where = sjis_to_utf8(path);
    last_words_ += sjis_to_utf8(text) + where + "\n";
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
    // TMP and HOME hold paths; PAGER, EDITOR and EDIT hold commands
    // ("/usr/bin/less -R"), which reach the command interpreter as they are.
    if ((!std::strcmp(name, "TMP") || !std::strcmp(name, "HOME")) && !s.empty() && s[0] == '/' && to_dos(s, out))
        return true;
    out = utf8_to_sjis(s, true);
    return true;
}

bool LinuxDos::work_space(std::string& out) {
    std::string why;
    std::string dir = spaces_.make(why);
    std::string dos;
    if (!dir.empty() && to_dos(dir.substr(0, dir.size() - 1), dos)) {
        out = dos + "\\";
        return true;
    }
    if (!dir.empty()) {
        spaces_.drop(dir);
        why = "the work directory " + dir + " has no DOS name";
    }
    out = utf8_to_sjis(why, true);
    return false;
}

void LinuxDos::drop_space(const char* dir) {
    std::string h;
    if (to_host(dir, h)) spaces_.drop(h + "/");
}

bool LinuxDos::user_config(std::string& path) {
    std::string dir;
    const char* xdg = ::getenv("XDG_CONFIG_HOME");
    const char* home = ::getenv("HOME");
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory
    // rules say.
    if (xdg && xdg[0] == '/') dir = xdg;
    else if (home && home[0] == '/') dir = std::string(home) + "/.config";
    else return false;
    std::string file = dir + "/velsko/vsk.cfg";
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return to_dos(file, path);
}

void LinuxDos::set_break_handler(void (*handler)()) { brk_ = handler; }

void LinuxDos::terminate(int code) {
    flush_screen(true);
    // The program's last bytes were not shown over the message: the cursor
    // and a fresh line for the shell.
    const bool alt_was = g_alt;
    if (started_ && g_alt) {
        // Off the alternate screen: the terminal shows what it showed before.
        write_all(2, std::string("\x1b[0m\x1b[?25h") + ALT_OFF);
        g_alt = 0;
    } else if (started_ && small_) write_all(2, "\x1b[0m\x1b[?25h\r\n");
    // The shell's prompt comes where the program left the cursor, at the
    // start of the bottom line, and a shell does not clear what its prompt
    // does not cover: the rest of that line (the key line's end, the
    // archiver name) goes first, so that no piece of it stays beside the
    // prompt.
    else if (started_) write_all(2, "\x1b[0m\x1b[K");
    restore_terminal();
    g_screen = 0;
    // What the alternate screen took with it and must still be read (where
    // an edit that was not stored back went).
    if (started_ && !last_words_.empty() && alt_was) write_all(2, last_words_);
    spaces_.remove_all();
    std::exit(code);
}

}  // namespace host
