// The terminal driver, output side: turns the program's screen bytes
// (Shift_JIS text and the PC-9801 console's escape sequences) into what a
// UTF-8 xterm-like terminal shows, keeping every column where the program
// put it.
//
// Every double-byte character takes two columns on the program's screen. A
// terminal draws East Asian ambiguous-width characters (box drawing, ○, ※,
// →, Greek, Cyrillic) one column wide, or two where it is set up for
// Japanese; the driver pads such a character to two columns only in the
// first case, and draws the single-byte line codes (one column on the
// program's screen) in ASCII in the second.
#pragma once

#include <cstdint>
#include <string>

namespace host {

class TermOut {
public:
    // Appends the terminal's bytes for one program byte to out.
    void put(uint8_t b, std::string& out);
    // Whatever an unfinished character or sequence holds, written out.
    void finish(std::string& out);
    // How wide the terminal draws ambiguous-width characters: false one
    // column (the default), true two.
    void set_ambiguous_wide(bool wide) { ambiguous_wide_ = wide; }
    bool ambiguous_wide() const { return ambiguous_wide_; }

private:
    enum State { NORMAL, LEAD, ESC, CSI } state_ = NORMAL;
    uint8_t lead_ = 0;
    std::string seq_;
    bool ambiguous_wide_ = false;
    // The bytes of the host's private codes met so far (typed characters
    // that Shift_JIS lacks), shown as the character they spell once whole.
    std::string priv_;
    void csi_done(std::string& out);
    void private_byte(char b, std::string& out);
    void flush_private(std::string& out);
    int width(uint32_t cp) const;
};

// The Unicode character the program's screen shows for a byte (below
// 0x100) or a double-byte code, line-drawing codes included; 0 for none.
uint32_t screen_char(uint16_t code);
// True for the single-byte line codes of the DOS/V and AX screen fonts:
// drawn characters, not controls.
bool is_line_code(uint8_t b);

// True when a terminal shows the code point two columns wide.
bool is_wide(uint32_t cp);

// True for the East Asian ambiguous-width code points: one column in most
// terminals, two in those set up for East Asian text.
bool is_ambiguous(uint32_t cp);

}  // namespace host
