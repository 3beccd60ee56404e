// The terminal driver, input side: turns what an xterm-like terminal sends
// (VT/xterm key sequences, UTF-8 text) into the key bytes a DOS program
// reads: extended keys as 0x00 and the DOS scan code, text as Shift_JIS.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace host {

class KeyDecoder {
public:
    enum Result { DONE, NEED_MORE };
    // Decodes the keys at the front of `raw` into `keys`, consuming what it
    // used. NEED_MORE when `raw` ends inside a sequence or character and
    // `final` is false; with `final` true (no more bytes came within the
    // wait) an unfinished sequence is given as the bytes typed. A break
    // (Ctrl-C, 0x03) sets `brk` and stops there.
    Result decode(std::string& raw, std::deque<uint8_t>& keys, bool final, bool& brk);
};

}  // namespace host
