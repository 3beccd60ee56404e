// Writing LZH data: the -lh5-, -lh6- and -lh7- compressors (LZ77 over a
// window of 8, 32 or 64 KiB, the matches and literals coded in blocks of
// static Huffman codes) and the member headers of levels 0 and 1.
//
// No program state: an Encoder is fed the bytes of one member and hands
// back packed bytes; the caller writes them where they go and decides
// whether they are worth keeping (-lh0-, the bytes as they are, when they
// are not smaller).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace lzhpack {

enum class Method { lh5, lh6, lh7 };

// "-lh5-", "-lh6-", "-lh7-".
const char* method_name(Method m);

class Encoder {
public:
    explicit Encoder(Method m = Method::lh5);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Takes `n` more bytes of the member; packed bytes are appended to
    // `out` as blocks are complete.
    void put(const unsigned char* p, std::size_t n, std::vector<unsigned char>& out);
    // The member's end: the last block and the bits still held.
    void finish(std::vector<unsigned char>& out);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Huffman code lengths of at most 16 bits (the longest LZH decoders
// take) for the symbols of `freq`, 0 for those that never occur; the
// number of symbols that occur. With fewer than two, every length is 0
// (a block then names its one symbol instead of a tree).
int huffman_lengths(const uint32_t* freq, int n, uint8_t* len);

// The CRC-16 of LZH data (polynomial 0xA001, reflected), continued from
// `crc`.
uint16_t crc16(uint16_t crc, const unsigned char* p, std::size_t n);

// One member's header.
struct Header {
    char method[6] = "-lh5-";
    std::string path;       // the stored path, Shift_JIS, "\\" between its parts
    uint32_t packed = 0;    // packed data bytes (the header's own extensions not counted)
    uint32_t size = 0;      // original bytes
    uint16_t crc = 0;       // CRC-16 of the original bytes
    int64_t mtime = 0;      // seconds since 1970 (UTC)
    uint32_t dosstamp = 0;  // the same as a DOS date (high half) and time, local time
    int mode = -1;          // Unix permission bits (level 1), -1 for none
    int level = 1;          // 0: the path in the name field, nothing else;
                            // 1: the name, its directory in extended header 2,
                            //    the Unix time (0x54) and mode (0x50)
};

// The header's bytes; empty when the path does not fit in the header (a
// level-0 path or a level-1 name over the 8-bit length).
std::string header(const Header& h);

// A time as the DOS date (high half) and time fields hold it, in the
// local time zone; the earliest DOS date for a time before 1980.
uint32_t dosstamp(time_t t);

}  // namespace lzhpack
