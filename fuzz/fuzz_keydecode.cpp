// Fuzz target: the terminal's key decoder over arbitrary bytes, fed in
// pieces as a terminal delivers them. It must consume what it decodes,
// give only whole key codes (0x00 and a scan code of a key the program
// knows), and leave at most an unfinished sequence or character behind.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "../src/host/keydecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    // The first byte picks where the input is cut into deliveries.
    std::size_t step = 1 + data[0] % 16;
    std::string raw;
    std::deque<uint8_t> keys;
    host::KeyDecoder d;
    for (std::size_t i = 1; i < size; i += step) {
        raw.append(reinterpret_cast<const char*>(data + i), std::min(step, size - i));
        for (bool final : {false, true}) {
            host::KeyDecoder::Event ev = host::KeyDecoder::NONE;
            std::size_t before = raw.size();
            host::KeyDecoder::Result r = d.decode(raw, keys, final, ev);
            if (raw.size() > before) std::abort();
            if (final && r == host::KeyDecoder::NEED_MORE && ev == host::KeyDecoder::NONE) std::abort();
            if (r == host::KeyDecoder::NEED_MORE && raw.size() > 64 && ev == host::KeyDecoder::NONE) {
                // What waits for more is one sequence or character, never
                // an unbounded heap of bytes... unless parameters keep coming.
                for (unsigned char c : raw.substr(2))
                    if (c < 0x20 || c >= 0x40) std::abort();
            }
        }
    }
    // Extended keys: 0x00 then the scan code of an arrow, PgUp, PgDn,
    // Home, End, F5 to F8 or shift-F8, or 0xFE for a mouse report, one
    // for each event the decoder keeps.
    std::size_t mice = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != 0) continue;
        if (i + 1 >= keys.size()) std::abort();
        uint8_t s = keys[++i];
        if (s == 0xFE) {
            ++mice;
            continue;
        }
        if (s != 0x48 && s != 0x50 && s != 0x4B && s != 0x4D && s != 0x49 && s != 0x51 && s != 0x47 && s != 0x4F &&
            !(s >= 0x3F && s <= 0x42) && s != 0x5B)
            std::abort();
    }
    if (mice != d.mice.size()) std::abort();
    return 0;
}
