// A real terminal emulator (libvterm) for tests: fed the bytes a
// terminal gets, it tells how each cell looks and where the cursor is.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace test {

// A terminal emulator of rows x cols, UTF-8, fed terminal bytes.
class Emulator {
public:
    Emulator(int rows, int cols) : vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
            if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->visible_ = val->boolean;
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(const std::string& bytes) {
        if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
    }

    // How a cell looks: its character and the attributes that show on it;
    // a blank shows only its background, unless reverse video, underline
    // or strike-out make more of it show.
    std::string look(int row, int col) const {
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
        uint32_t ch = c.chars[0];
        if (ch == static_cast<uint32_t>(-1)) return "the second column of a wide character";
        bool blank = ch == 0 || ch == ' ';
        char buf[96];
        if (blank && !c.attrs.reverse && !c.attrs.underline && !c.attrs.strike) {
            std::snprintf(buf, sizeof buf, "blank bg=%s w=%d", color(c.bg, false).c_str(), c.width);
        } else {
            std::snprintf(buf, sizeof buf, "U+%04X w=%d fg=%s bg=%s b%d u%d r%d k%d s%d", blank ? ' ' : ch, c.width,
                          color(c.fg, true).c_str(), color(c.bg, false).c_str(), c.attrs.bold, c.attrs.underline,
                          c.attrs.reverse, c.attrs.blink, c.attrs.strike);
        }
        return buf;
    }
    uint32_t ch(int row, int col) const {
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
        return c.chars[0];
    }
    int cur_row() const { return pos().row + 1; }
    int cur_col() const { return pos().col + 1; }
    bool visible() const { return visible_; }

private:
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    bool visible_ = true;

    VTermPos pos() const {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    static std::string color(const VTermColor& c, bool fg) {
        if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
        if (VTERM_COLOR_IS_INDEXED(&c)) return std::to_string(c.indexed.idx);
        return std::to_string(c.rgb.red) + "," + std::to_string(c.rgb.green) + "," + std::to_string(c.rgb.blue);
    }
};

}  // namespace test
