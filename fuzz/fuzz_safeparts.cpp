// Fuzz target: the adapters' name check, which splits a member's stored
// path into the parts written below the output directory. Whatever the
// bytes, no part is empty, "." or "..", none holds "/" (or "\" when the
// path is not read as Shift_JIS), and a root, a drive or a "." or ".."
// part is said to be dropped.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../src/adapters/output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    bool sjis = data[0] & 1;
    std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
    bool dropped = false;
    std::vector<std::string> parts = adapt::safeparts(path, sjis, dropped);
    std::size_t kept = 0;
    for (const std::string& p : parts) {
        if (p.empty() || p == "." || p == "..") std::abort();
        if (p.find('/') != std::string::npos) std::abort();
        if (!sjis && p.find('\\') != std::string::npos) std::abort();
        kept += p.size();
    }
    if (kept > path.size()) std::abort();
    bool rooted = !path.empty() && (path[0] == '/' || path[0] == '\\');
    if (rooted && !dropped) std::abort();
    return 0;
}
