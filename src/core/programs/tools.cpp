// The tool name table, the work directory and the run steps that every
// archiver command shares.
#include "tools.h"

#include <cstring>
#include <iterator>

#include "../console/console.h"
#include "../filelist/listview.h"

const char TOOL_LHA[] = "LHA ";
const char TOOL_PKUNPAK[] = "PKUNPAK ";
const char TOOL_PAK[] = "PAK ";
const char TOOL_PKZIP[] = "PKZIP ";
const char TOOL_PKUNZIP[] = "PKUNZIP ";
const char TOOL_VIEWER[] = "KEPO ";
const char TOOL_UNPACK[] = "UNPACK ";
char pagerword[dos::CFGWORD_MAX + 1] = "LESS ";
char editorword[dos::CFGWORD_MAX + 1] = "VZ ";

static std::vector<std::string>& heldcopies();

static bool unwritable_said;  // the unwritable work directory was reported
static bool msg_pending;      // that report is on the bottom line now

void reset_tools() {
    std::strcpy(pagerword, "LESS ");
    std::strcpy(editorword, "VZ ");
    unwritable_said = false;
    msg_pending = false;
    heldcopies().clear();
}

static std::vector<std::string>& heldcopies() {
    static std::vector<std::string> held;
    return held;
}

void holdworkcopy(const char* path) { heldcopies().push_back(path); }

void releaseworkcopy(const char* path) {
    std::vector<std::string>& h = heldcopies();
    for (auto it = h.rbegin(); it != h.rend(); ++it)
        if (*it == path) {
            h.erase(std::next(it).base());
            return;
        }
}

void dropworkcopies() {
    std::vector<std::string>& h = heldcopies();
    while (!h.empty()) {
        dos::services->remove(h.back().c_str());
        h.pop_back();
    }
}

bool workdir(char* buf) {
    std::string tmp;
    if (dos::services->getenv("TMP", tmp) && !tmp.empty()) {
        if (tmp.size() >= PATHBUF - 1) return false;
        std::memcpy(buf, tmp.c_str(), tmp.size() + 1);
    } else {
        std::memcpy(buf, startdir, std::strlen(startdir) + 1);
    }
    if (!buf[0]) return false;
    addsep(buf);
    // Said once, when a command first needs it: the command itself then
    // fails where it makes its file, and its caller keeps the line shown
    // until the next key.
    if (!unwritable_said && !dos::services->dir_writable(buf)) {
        unwritable_said = true;
        msg_pending = true;
        clrbtmline();
        putstr("work directory ");
        putname(buf);
        putstr(" cannot be written (TMP, TMPDIR)");
        putbyte(0x07);
    }
    return true;
}

bool takeworkdirmsg() {
    bool was = msg_pending;
    msg_pending = false;
    return was;
}

std::string toolprogram(const char* entry) {
    std::string program(entry);
    while (!program.empty() && program.back() == ' ') program.pop_back();
    return program;
}

// An argument as the echo shows it: its pieces' texts, control bytes as "?".
static void echoarg(const dos::CmdLine& arg) {
    for (const dos::Piece& p : arg) putname(p.text.c_str());
}

void runtool(const char* entry, const std::vector<dos::CmdLine>& args, bool extrablank) {
    xsleave();
    gobtmline();
    putstr("\r\n\r\n");
    putstr(entry);
    if (extrablank) putbyte(' ');
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) putbyte(' ');
        echoarg(args[i]);
    }
    dos::services->run_program(toolprogram(entry), args);
    xsenter();
}

void hitanykey() {
    putstr("\r\n");
    putstr("please hit any key ");
    cursoron();
    Getch();
    cursoroff();
    putstr("\x1b[2J");
}
