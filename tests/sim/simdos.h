// The simulated DOS of the tests: the real file services over a drive
// table of temporary directories, a virtual screen fed by the console
// output, a key queue, a recorder of the programs run and the command
// lines given to the interpreter, and an environment of its own.
//
// Ending the process (the usage exit, the break) throws SimExit, which the
// test catches; an empty key queue when a key is awaited is the break.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "../../src/host/hostfiles.h"
#include "vscreen.h"

namespace sim {

struct SimExit {
    int code;
};

struct ProgramRun {
    std::string program;            // as the program named it
    std::vector<std::string> args;  // each argument's pieces joined
};

class SimDos : public host::HostFiles {
public:
    // A temporary directory per drive letter, made now and removed at the end.
    explicit SimDos(const std::string& drives = "C", int rows = 25);
    ~SimDos() override;

    // The host directory of a drive.
    std::string root(char letter) const { return roots_.at(letter); }
    // Makes a file (parents included) at a path below a drive's root,
    // "/"-separated, with the given contents.
    void make_file(char drive, const std::string& relpath, const std::string& contents = "");
    void make_dir(char drive, const std::string& relpath);

    // Keys: bytes as DOS delivers them (0x00 then the scan code for an
    // extended key).
    void keys(const std::string& k) { keys_.insert(keys_.end(), k.begin(), k.end()); }
    std::size_t keys_left() const { return keys_.size(); }

    VScreen screen;
    std::string out;      // every console byte since the last take_out()
    std::string stdout_;  // the standard output stream
    std::string stderr_;  // the standard error stream
    std::string take_out() {
        std::string s;
        s.swap(out);
        return s;
    }
    uint16_t devinfo_value = dos::DEV_CHAR | dos::DEV_FASTCON;
    // DOS's limits unless a test lifts them as the Linux host does.
    dos::Reach reach_value;
    dos::Reach reach() override { return reach_value; }
    std::map<std::string, std::string> env;
    // The texts in another language, by their UTF-8 originals, in the
    // program's bytes; none: the originals are shown. And the language the
    // configuration file named.
    std::map<std::string, std::string> translations;
    std::string language_named;
    const char* translate(const char* original) override {
        auto it = translations.find(original);
        return it == translations.end() ? nullptr : it->second.c_str();
    }
    void language(const char* name) override { language_named = name; }
    std::vector<ProgramRun> programs;
    std::vector<dos::CmdLine> commands;
    int flush_inputs = 0;
    bool flush_drops = false;  // true: the type-ahead flush drops the queued keys
    // Called when a program is run, to let a test change files as the
    // program would.
    void (*on_run)(SimDos&, const ProgramRun&) = nullptr;

    uint16_t devinfo(int handle) override;
    void con_out(uint8_t byte) override;
    void con_flush() override {}
    uint8_t con_in() override;
    bool con_status() override;
    void con_flush_input() override;
    void line_input(uint8_t* record) override;
    void std_out(const char* bytes, std::size_t n) override { stdout_.append(bytes, n); }
    void std_err(const char* bytes, std::size_t n) override { stderr_.append(bytes, n); }
    // Mouse events: each queued with the keys 0x00 0xFE by mouse_keys().
    std::deque<dos::MouseEvent> mice;
    bool mouse_asked = false;
    void mouse(bool on) override { mouse_asked = on; }
    bool mouse_event(dos::MouseEvent& e) override {
        if (mice.empty()) return false;
        e = mice.front();
        mice.pop_front();
        return true;
    }
    void mouse_keys(dos::MouseEvent::Kind kind, int row, int col) {
        dos::MouseEvent e;
        e.kind = kind;
        e.row = row;
        e.col = col;
        mice.push_back(e);
        keys(std::string("\0\xFE", 2));
    }
    bool getenv(const char* name, std::string& out) override;
    int run_program(const std::string& program, const std::vector<dos::CmdLine>& args) override;
    int run_command(const dos::CmdLine& cmd) override;
    void set_break_handler(void (*handler)()) override { brk_ = handler; }
    [[noreturn]] void terminate(int code) override { throw SimExit{code}; }

    // The user breaks: the handler runs (it ends by terminate).
    [[noreturn]] void do_break();

private:
    std::map<char, std::string> roots_;
    std::deque<uint8_t> keys_;
    void (*brk_)() = nullptr;
};

}  // namespace sim
