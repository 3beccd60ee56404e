// The terminal driver, input side: turns what an xterm-like terminal sends
// (VT/xterm key sequences, UTF-8 text) into the key bytes a DOS program
// reads: the keys the program gives a meaning (the arrows, PgUp, PgDn) as
// 0x00 and their DOS scan code, text as Shift_JIS. Every other special key
// (F1-F12, Insert, Delete, Home, End, anything unknown) is dropped: passed
// on as a scan code it would read as a letter command.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace host {

class KeyDecoder {
public:
    enum Result { DONE, NEED_MORE };
    // What stopped the decoding: nothing, the break (Ctrl-C, 0x03) or the
    // suspend key (Ctrl-Z, 0x1A) of a terminal in raw mode.
    enum Event { NONE, BREAK, SUSPEND };
    // Decodes the keys at the front of `raw` into `keys`, consuming what it
    // used. NEED_MORE when `raw` ends inside a sequence or character and
    // `final` is false; with `final` true (no more bytes came within the
    // wait) an unfinished sequence is given as the bytes typed. A break or
    // a suspend key sets `ev` and stops right after it.
    Result decode(std::string& raw, std::deque<uint8_t>& keys, bool final, Event& ev);
};

}  // namespace host
