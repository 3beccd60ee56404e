#include "arcmember.h"

#include <cstring>

#include "sjis.h"

void putmember(FileEntry& e, uint16_t time, uint16_t date, uint8_t attr, uint32_t size, const char* shown,
               const char* dir, const char* whole, std::size_t n) {
    e.time = time;
    e.date = date;
    e.attr = attr;
    e.size = size;
    sj_fitname(e.name, shown, sizeof e.name);
    std::size_t d = std::strlen(dir);
    if (d >= sizeof e.dir) d = sizeof e.dir - 1;
    std::memcpy(e.dir, dir, d);
    e.dir[d] = 0;
    e.whole.assign(whole, n);
}
