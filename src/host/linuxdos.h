// The DOS services on Linux: the terminal (screen bytes to standard error's
// terminal through the terminal driver, keys from standard input), files
// through the drive table (one drive, C:, whose root is "/"), programs,
// the environment and the break (SIGINT, SIGTERM, SIGHUP).
#pragma once

#include <termios.h>

#include <deque>
#include <string>

#include "hostfiles.h"
#include "keydecode.h"
#include "termout.h"

namespace host {

class LinuxDos : public HostFiles {
public:
    LinuxDos();
    ~LinuxDos() override;

    uint16_t devinfo(int handle) override;
    void con_out(uint8_t byte) override;
    void con_flush() override;
    uint8_t con_in() override;
    bool con_status() override;
    void con_flush_input() override;
    void line_input(uint8_t* record) override;
    void std_out(const char* bytes, std::size_t n) override;
    bool getenv(const char* name, std::string& out) override;
    int run_program(const std::string& program, const std::vector<dos::CmdLine>& args) override;
    int run_command(const dos::CmdLine& cmd) override;
    void set_break_handler(void (*handler)()) override;
    [[noreturn]] void terminate(int code) override;

    // The terminal's own state back, as it was at the start.
    void restore_terminal();
    // Directory of the adapter commands, searched after PATH.
    void set_adapter_dir(const std::string& dir) { adapters_ = dir; }
    // The host form of one argument or command-line piece.
    std::string host_piece(const dos::Piece& p);

private:
    TermOut term_;
    KeyDecoder dec_;
    std::string outbuf_;
    std::string raw_;
    std::deque<uint8_t> keys_;
    bool tty_in_ = false;
    bool raw_mode_ = false;
    bool have_termios_ = false;
    bool eof_ = false;
    struct termios saved_{};
    void (*brk_)() = nullptr;
    std::string adapters_;
    bool start_writable_ = true;  // the start directory can take work files

    void raw_on();
    // Reads more key bytes; waits up to timeout_ms (-1: until a key).
    // Runs the break on Ctrl-C, a signal or the end of the input.
    void fill(int timeout_ms);
    void check_break();
    [[noreturn]] void do_break();
    std::string find_program(const std::string& name);
    int run_argv(const std::vector<std::string>& argv, bool via_path);
};

}  // namespace host
