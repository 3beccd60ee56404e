#include "arcmember.h"

#include <cstring>

#include "../text/sjis.h"
#include "../core/archive/archive.h"

void putmember(FileEntry& e, uint16_t time, uint16_t date, uint8_t attr, uint64_t size, const char* shown,
               const char* dir, const char* whole, std::size_t n) {
    e.time = time;
    e.date = date;
    // Bit 7 of the attribute is the user's mark. Archives may carry it (Windows
    // writes 0x80, "normal file", into ZIP attributes): a member would come
    // up marked, and a command on the marked entries would act on members
    // the user never chose. Every member starts unmarked.
    e.attr = static_cast<uint8_t>(attr & ~MARKBIT);
    e.size = size > UINT32_MAX && !bigsizes() ? UINT32_MAX : size;
    sj_fitname(e.name, shown, sizeof e.name);
    std::size_t d = std::strlen(dir);
    if (d >= sizeof e.dir) d = sizeof e.dir - 1;
    std::memcpy(e.dir, dir, d);
    e.dir[d] = 0;
    e.whole.assign(whole, n);
    e.text.clear();
}

std::vector<std::string>* packmethods = nullptr;

std::string zipmethodname(unsigned method) {
    switch (method) {
    case 0: return "store";
    case 1: return "shrink";
    case 2: case 3: case 4: case 5: return "reduce";
    case 6: return "implode";
    case 8: return "deflate";
    case 9: return "deflate64";
    case 12: return "bzip2";
    case 14: return "lzma";
    case 93: return "zstd";
    case 95: return "xz";
    case 98: return "ppmd";
    case 99: return "aes";
    default: return "method " + std::to_string(method);
    }
}

std::string arcmethodname(unsigned method) {
    switch (method) {
    case 1: case 2: return "store";
    case 3: return "pack";
    case 4: return "squeeze";
    case 5: case 6: case 7: case 8: return "crunch";
    case 9: return "squash";
    case 10: return "crush";
    case 11: return "distill";
    default: return "method " + std::to_string(method);
    }
}
