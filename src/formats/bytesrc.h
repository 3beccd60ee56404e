// Byte sources for the archive listers. A lister walks an archive through
// one of these rather than through a path: the program reads files through
// the DOS services (a WindowSource over them), tests and fuzzers hand it
// bytes in memory (MemSource). Offsets are absolute; a read past the end yields
// fewer bytes, never an error.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to n bytes from offset `off` into buf; the number copied,
    // fewer than n only at the end of the data.
    virtual std::size_t readat(uint64_t off, void* buf, std::size_t n) = 0;
    // Total size in bytes.
    virtual uint64_t size() = 0;
    // The n bytes at `off` in place, where the source can hand them out
    // without a copy: valid until the next call on the source. Null where
    // it cannot (or the data end first); readat then gives them.
    virtual const unsigned char* span(uint64_t off, std::size_t n) {
        (void)off, (void)n;
        return nullptr;
    }
};

class MemSource : public ByteSource {
public:
    MemSource(const void* data, std::size_t len) : data_(static_cast<const unsigned char*>(data)), len_(len) {}
    std::size_t readat(uint64_t off, void* buf, std::size_t n) override;
    uint64_t size() override { return len_; }
    const unsigned char* span(uint64_t off, std::size_t n) override {
        return off <= len_ && n <= len_ - off ? data_ + off : nullptr;
    }

private:
    const unsigned char* data_;
    std::size_t len_;
};

// A source read through a window that follows the walk: small reads where
// the walk jumps (archives of large members: a read of a few hundred bytes
// costs the kernel about half what a page does), growing reads where it
// moves on steadily (many small members). What lies under the window is
// read by rawread.
class WindowSource : public ByteSource {
public:
    std::size_t readat(uint64_t off, void* buf, std::size_t n) override;
    // In the window, which moves there first as a read would.
    const unsigned char* span(uint64_t off, std::size_t n) override;

protected:
    static constexpr std::size_t MINCHUNK = 256, MAXCHUNK = 16384;
    // Reads up to n bytes at off from what lies under the window; fewer
    // only at the end (or on a read error, which ends the data there).
    virtual std::size_t rawread(uint64_t off, void* buf, std::size_t n) = 0;

private:
    // Moves the window to start at off for a read of n bytes (at most
    // MAXCHUNK); the bytes it then holds from off.
    std::size_t fill(uint64_t off, std::size_t n);
    uint64_t winstart_ = 0;
    std::size_t winlen_ = 0;
    bool wineof_ = false;  // the window ends where the data end
    std::size_t chunk_ = MINCHUNK;
    unsigned char win_[MAXCHUNK];
};
