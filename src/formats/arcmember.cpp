#include "arcmember.h"

#include <cstring>

#include "../text/sjis.h"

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
