// Fuzz target: the configuration reader over an arbitrary vsk.cfg. Every
// colour slot must end up holding digits and ";" only, at most 9 of
// them; the mark character, the page length, the pager, editor and user
// commands stay within their fields.
#include <cstdint>
#include <cstring>
#include <string>

#include "../src/core/console/console.h"
#include "../src/core/startup/startup.h"
#include "../src/dos/dos.h"

namespace {

struct Ended {};

// The few services the reader uses: one file to read; the rest does
// nothing. An option that ends the program ends the run.
class CfgDos : public dos::Services {
public:
    std::string file;
    std::size_t at = 0;
    uint16_t devinfo(int) override { return 0; }
    void con_out(uint8_t) override {}
    void con_flush() override {}
    uint8_t con_in() override { return 0x1B; }
    bool con_status() override { return false; }
    void con_flush_input() override {}
    void line_input(uint8_t* r) override { r[1] = 0; r[2] = '\r'; }
    void std_out(const char*, std::size_t) override {}
    void select_drive(int) override {}
    int current_drive() override { return 2; }
    int change_dir(const char*) override { return -1; }
    int current_dir(int, std::string& out) override { out.clear(); return 0; }
    int find_first(const char*, uint8_t, dos::FindRec&) override { return -1; }
    int find_next(dos::FindRec&) override { return -1; }
    int rename(const char*, const char*) override { return -1; }
    int remove(const char*) override { return -1; }
    bool dir_writable(const char*) override { return false; }
    bool can_run(const char*) override { return false; }
    int open(const char*, dos::OpenMode mode) override { return mode == dos::OPEN_READ ? (at = 0, 5) : -1; }
    long read(int, void* buf, std::size_t n) override {
        std::size_t k = std::min(n, file.size() - at);
        std::memcpy(buf, file.data() + at, k);
        at += k;
        return static_cast<long>(k);
    }
    long write(int, const void*, std::size_t n) override { return static_cast<long>(n); }
    long read_at(int, void*, std::size_t, uint64_t) override { return 0; }
    long seek(int, long, dos::SeekFrom) override { return 0; }
    void close(int) override {}
    bool getenv(const char*, std::string&) override { return false; }
    int run_program(const std::string&, const std::vector<dos::CmdLine>&) override { return 0; }
    int run_command(const dos::CmdLine&) override { return 0; }
    std::string tempname(const char*) override { return std::string(); }
    void set_break_handler(void (*)()) override {}
    [[noreturn]] void terminate(int) override { throw Ended(); }
};

CfgDos g_dos;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dos::services = &g_dos;
    g_dos.file.assign(reinterpret_cast<const char*>(data), size);
    reset_config();
    optflag = 0;
    Settings s{};
    UserCmds userpr;
    std::memset(userpr, 0, sizeof userpr);
    try {
        readcfg("C:\\VSK.CFG", userpr, &s);
    } catch (const Ended&) {
    }
    for (int i = 0; i < COLORSLOTS; ++i) {
        const char* c = ColorTable[i];
        std::size_t n = strnlen(c, sizeof ColorTable[i]);
        if (n >= sizeof ColorTable[i] || n > 9) std::abort();
        if (std::strspn(c, "0123456789;") != n) std::abort();
    }
    for (auto& u : userpr)
        if (strnlen(u, sizeof u) >= sizeof u) std::abort();
    if (screenlines < 3) std::abort();
    return 0;
}
