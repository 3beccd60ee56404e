#include "bytesrc.h"

#include <cstring>

std::size_t MemSource::readat(uint64_t off, void* buf, std::size_t n) {
    if (off >= len_) return 0;
    std::size_t avail = len_ - static_cast<std::size_t>(off);
    if (n > avail) n = avail;
    std::memcpy(buf, data_ + off, n);
    return n;
}

std::size_t WindowSource::readat(uint64_t off, void* buf, std::size_t n) {
    uint64_t winend = winstart_ + winlen_;
    if (off >= winstart_ && off <= winend && (n <= winend - off || wineof_)) {
        std::size_t k = n <= winend - off ? n : static_cast<std::size_t>(winend - off);
        std::memcpy(buf, win_ + (off - winstart_), k);
        return k;
    }
    if (n > MAXCHUNK) return rawread(off, buf, n);
    std::size_t k = fill(off, n);
    if (k > n) k = n;
    std::memcpy(buf, win_, k);
    return k;
}

const unsigned char* WindowSource::span(uint64_t off, std::size_t n) {
    uint64_t winend = winstart_ + winlen_;
    if (off >= winstart_ && off <= winend && n <= winend - off) return win_ + (off - winstart_);
    if (n > MAXCHUNK || (off >= winstart_ && off <= winend && wineof_)) return nullptr;
    return fill(off, n) >= n ? win_ : nullptr;
}

std::size_t WindowSource::fill(uint64_t off, std::size_t n) {
    uint64_t winend = winstart_ + winlen_;
    // A read that starts inside the window or just past it continues the
    // walk: read further ahead next time. A jump starts small again.
    bool onward = winlen_ > 0 && off >= winstart_ && off < winend + chunk_;
    chunk_ = onward ? (chunk_ * 2 > MAXCHUNK ? MAXCHUNK : chunk_ * 2) : MINCHUNK;
    if (chunk_ < n) chunk_ = n;
    std::size_t keep = 0;
    uint64_t from = off;
    if (onward && off <= winend) {
        // The window's tail is still wanted: keep it and read on from
        // where the last read ended, so no byte is read twice.
        keep = static_cast<std::size_t>(winend - off);
        std::memmove(win_, win_ + (off - winstart_), keep);
        from = winend;
    }
    std::size_t got = rawread(from, win_ + keep, chunk_ - keep);
    winstart_ = off;
    winlen_ = keep + got;
    wineof_ = got < chunk_ - keep;
    return winlen_;
}
