#include "arcmember.h"

#include <cstring>

#include "sjis.h"

std::string headertext(const unsigned char* p, std::size_t len) {
    const char* s = reinterpret_cast<const char*>(p);
    std::size_t n = 0;
    while (n < len && s[n]) ++n;
    return std::string(s, n);
}

void putmember(FileEntry& e, uint16_t time, uint16_t date, uint8_t attr, uint32_t size, const char* shown,
               const char* dir, const std::string& whole) {
    e.time = time;
    e.date = date;
    e.attr = attr;
    e.size = size;
    sj_fitname(e.name, shown, sizeof e.name);
    std::size_t n = std::strlen(dir);
    if (n >= sizeof e.dir) n = sizeof e.dir - 1;
    std::memcpy(e.dir, dir, n);
    e.dir[n] = 0;
    e.whole = whole;
}
