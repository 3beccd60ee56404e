/*
 * Stands in for the DOS console, program runner and environment, and records what passes through.
 * Output bytes go both to a plain string and to the virtual screen. Input comes from the key
 * queue; line input reads through the same single-key call, so a break can end it halfway.
 * Programs and command lines are not run: they are recorded and answered with 0, and on_run lets a
 * test imitate a program's effects.
 */
#include "simdos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "../../src/text/sjis.h"

namespace sim {

SimDos::SimDos(const std::string& drives, int rows) : screen(rows, 80, VScreen::SJIS) {
    for (char letter : drives) {
        char tmpl[] = "/tmp/vsksimXXXXXX";
        const char* d = mkdtemp(tmpl);
        if (!d) std::abort();
        roots_[letter] = d;
        map_drive(letter, d);
    }
}

SimDos::~SimDos() {
    std::error_code ec;
    for (auto& [letter, dir] : roots_) std::filesystem::remove_all(dir, ec);
}

void SimDos::make_dir(char drive, const std::string& relpath) {
    std::filesystem::create_directories(roots_.at(drive) + "/" + relpath);
}

void SimDos::make_file(char drive, const std::string& relpath, const std::string& contents) {
    std::filesystem::path p = roots_.at(drive) + "/" + relpath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << contents;
}

uint16_t SimDos::devinfo(int) { return devinfo_value; }

void SimDos::con_out(uint8_t byte) {
    out += static_cast<char>(byte);
    screen.feed(byte);
}

// The handler is unhooked before it is called, so a second break inside it goes straight to the
// exit. A handler that returns also ends in SimExit with code 4.
void SimDos::do_break() {
    if (brk_) {
        void (*h)() = brk_;
        brk_ = nullptr;
        h();
    }
    throw SimExit{4};
}

uint8_t SimDos::con_in() {
    if (keys_.empty()) do_break();
    uint8_t k = keys_.front();
    keys_.pop_front();
    if (k == 0x03) do_break();
    return k;
}

bool SimDos::con_status() { return !keys_.empty(); }

// The queued keys are a script: the type-ahead flush only counts.
void SimDos::con_flush_input() {
    ++flush_inputs;
    if (flush_drops) keys_.clear();
}

// record[0] counts the closing CR too: 5 allows 4 characters, stored from record[2], with their
// count in record[1] and the CR at record[6]. Keys beyond the limit are dropped, and ESC replaces
// the whole line with one ESC byte.
void SimDos::line_input(uint8_t* record) {
    std::size_t cap = record[0] ? record[0] - 1u : 0u;
    std::string line;
    for (;;) {
        uint8_t c = con_in();
        if (c == '\r') break;
        if (c == 0x1B) {
            line.assign(1, '\x1b');
            break;
        }
        if (c == 0x08) {
            if (line.empty()) continue;
            // Erases from the start of the last character, so a two-byte character goes whole.
            std::size_t last = sj_lastchar(line.data(), line.size());
            line.erase(last);
            continue;
        }
        if (line.size() + 1 > cap) continue;
        line += static_cast<char>(c);
        con_out(c);
    }
    record[1] = static_cast<uint8_t>(line.size());
    std::memcpy(record + 2, line.data(), line.size());
    record[2 + line.size()] = '\r';
}

bool SimDos::getenv(const char* name, std::string& out) {
    auto it = env.find(name);
    if (it == env.end()) return false;
    out = it->second;
    return true;
}

int SimDos::run_program(const std::string& program, const std::vector<dos::CmdLine>& args) {
    ProgramRun r{program, {}};
    for (const dos::CmdLine& w : args) {
        std::string a;
        for (const dos::Piece& p : w) a += p.text;
        r.args.push_back(a);
    }
    programs.push_back(r);
    if (on_run) on_run(*this, r);
    return 0;
}

int SimDos::run_command(const dos::CmdLine& cmd) {
    commands.push_back(cmd);
    return 0;
}

}  // namespace sim
