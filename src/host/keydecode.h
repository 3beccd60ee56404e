// The terminal driver, input side: turns what an xterm-like terminal sends
// (VT/xterm key sequences, UTF-8 text) into the key bytes a DOS program
// reads: the keys the program gives a meaning (the arrows, PgUp, PgDn) as
// 0x00 and their DOS scan code, text as Shift_JIS. Every other special key
// (F1-F12, Insert, Delete, Home, End, anything unknown) is dropped: passed
// on as a scan code it would read as a letter command.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "../dos/dos.h"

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

    // The mouse reports of the terminal (SGR form, ESC [ < b ; x ; y M):
    // a press of the first button, a second one at the same cell soon
    // after (a double click), the wheel. Each comes as the keys 0x00 0xFE,
    // with its event here, in order; releases and other buttons are
    // dropped.
    std::deque<dos::MouseEvent> mice;

private:
    void mouse(const std::string& params, char final, std::deque<uint8_t>& keys);
    bool escape(const std::string& raw, std::size_t& i, std::deque<uint8_t>& keys, bool final);
    std::chrono::steady_clock::time_point last_click_{};
    int last_row_ = 0, last_col_ = 0;
    bool last_single_ = false;  // the last press was a click, not the second of a double
};

}  // namespace host
