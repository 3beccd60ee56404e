// The screen as the terminal gets it: the program's bytes go into the
// host's mirror of the screen, and the terminal is sent only what changed
// since it was last brought up to date, with the terminal driver's
// conversion.
//
// Until the program first clears the screen, and again from the end of an
// outside program (which wrote to the terminal itself) to the program's
// next clear, what the terminal shows is not the mirror's: the program's
// bytes then go to the terminal as they come, as the program wrote them.
#pragma once

#include <cstdint>
#include <string>

#include "screenmirror.h"
#include "termout.h"

namespace host {

class TermScreen {
public:
    TermScreen(ScreenMirror& mirror, TermOut& term) : m_(mirror), t_(term) {}

    // One program byte; what goes to the terminal at once is added to out.
    void put(uint8_t b, std::string& out);
    // Adds to out what brings the terminal up to the mirror. `place` also
    // puts the cursor where the program left it (a hidden one too) and
    // the terminal's attributes to the program's, for whatever writes to
    // the terminal next.
    void flush(std::string& out, bool place);
    // Adds to out the whole screen, drawn again on a cleared terminal.
    void redraw(std::string& out);
    // The terminal no longer shows what was sent (a message stands over
    // it, or the shell had it): the next flush draws the whole screen.
    void lost();
    // The terminal draws ambiguous-width characters two columns wide, not
    // as they were sent: the next flush draws again what they moved.
    // False when only drawing the whole screen again will do.
    bool widened();
    // An outside program is about to write to the terminal.
    void hand_over();
    // Program bytes have come that the terminal has not been sent.
    bool unsent() const { return unsent_; }

private:
    ScreenMirror& m_;
    TermOut& t_;
    ScreenMirror::View view_;
    bool direct_ = true;
    bool unsent_ = false;
    bool pen_known_ = true;  // while direct: the terminal draws with the program's attributes
    void convert(const std::string& program, std::string& out);
};

}  // namespace host
