#include "termscreen.h"

namespace host {

void TermScreen::convert(const std::string& program, std::string& out) {
    for (char c : program) t_.put(static_cast<uint8_t>(c), out);
    t_.finish(out);
}

void TermScreen::put(uint8_t b, std::string& out) {
    if (!direct_) {
        m_.put(b);
        unsent_ = true;
        return;
    }
    unsigned clears = m_.clears(), vis = m_.visibility_changes();
    m_.put(b);
    t_.put(b, out);
    m_.take_bells();  // rung already
    if (m_.visibility_changes() != vis) view_.visible = m_.cursor_visible() ? 1 : 0;
    if (m_.clears() != clears) {
        // The terminal has been cleared as the mirror was, when it drew
        // with the default attributes (terminals differ in what else an
        // erased cell takes): from here on it is sent the changes only;
        // else the next flush draws the whole screen.
        if (pen_known_ && m_.attr_now().empty()) {
            int visible = view_.visible;
            m_.view_cleared(view_);
            view_.visible = visible;
            view_.attr_known = true;
        } else {
            lost();
        }
        direct_ = false;
        pen_known_ = true;
        m_.count_drawn(false);
    } else if (m_.all_drawn()) {
        // The program has drawn every cell again since the outside program
        // ended, where the terminal draws them: the terminal shows the
        // mirror, and the cursor and the attributes are the program's. A
        // character the driver has not finished yet goes out as it stands,
        // and then nothing of the screen is taken as known.
        std::size_t before = out.size();
        t_.finish(out);
        int visible = view_.visible;
        m_.view_cleared(view_);
        view_.visible = visible;
        view_.row = view_.col = 0;
        view_.attr_known = true;
        if (out.size() != before) lost();
        direct_ = false;
        pen_known_ = true;
        m_.count_drawn(false);
    }
}

void TermScreen::flush(std::string& out, bool place) {
    if (direct_ || (!unsent_ && !place && !view_.grid.empty())) return;
    convert(m_.draw_changes(view_, place), out);
    unsent_ = false;
}

void TermScreen::redraw(std::string& out) {
    // Whatever the driver held of an unfinished sequence is dropped: the
    // mirror has it and finishes it.
    std::string dropped;
    t_.finish(dropped);
    direct_ = false;
    m_.count_drawn(false);
    lost();
    flush(out, false);
}

void TermScreen::lost() {
    view_.grid.clear();
    view_.rows = view_.cols = 0;
    view_.attr_known = false;
    view_.visible = -1;
    view_.row = view_.col = 0;
}

bool TermScreen::widened() {
    if (direct_ || !m_.forget_ambiguous(view_)) return false;
    unsent_ = true;
    return true;
}

void TermScreen::hand_over() {
    direct_ = true;
    pen_known_ = false;
    lost();
    m_.count_drawn();
}

}  // namespace host
