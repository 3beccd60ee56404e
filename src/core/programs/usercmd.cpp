// User commands of the archive list and the command interpreter of the
// directory list.
#include <cstring>
#include <string>

#include "../console/console.h"
#include "../../text/sjis.h"
#include "tools.h"

int noextlen(const char* path) {
    // The last dot of the last component, found character by character:
    // the second byte of a double-byte character may be 0x5C and must not
    // end the search as a separator would.
    int n = static_cast<int>(std::strlen(path));
    const char* p = sj_strrpbrk(path, "\\:/.");
    if (!p || *p != '.') return n;
    return static_cast<int>(p - path);
}

int usercmd(const char* pname, const char* fname) {
    int blen = noextlen(fname);
    // The file name always travels as a name piece, so that nothing in it
    // can change what the command interpreter does.
    dos::CmdLine line;
    std::string text;
    auto flush = [&] {
        if (!text.empty()) line.push_back(dos::text(text));
        text.clear();
    };
    bool placed = false;
    for (const char* p = pname; *p;) {
        if (!std::strncmp(p, "%%F", 3)) {
            flush();
            line.push_back(dos::name(fname));
            placed = true;
            p += 3;
        } else if (!std::strncmp(p, "%%f", 3)) {
            flush();
            line.push_back(dos::name(std::string(fname, static_cast<std::size_t>(blen))));
            placed = true;
            p += 3;
        } else {
            text += *p++;
        }
    }
    if (!placed) {
        text += ' ';
        flush();
        line.push_back(dos::name(fname));
    }
    flush();
    putstr("\x1b[2J");
    dos::services->run_command(line);
    cursoroff();
    return 0;
}

void runshell() {
    xsleave();
    cursoron();
    putstr("\x1b[2J");
    // The command interpreter as a program, with no arguments at all:
    // COMSPEC is not consulted.
    dos::services->run_program("command.com", {});
    cursoroff();
    xsenter();
}

int shellrescan(uint32_t* filesnum, uint64_t* filessize, char* pathbuf, Settings* s) {
    runshell();
    return path2f(filesnum, filessize, pathbuf, s) ? 1 : 0;
}
