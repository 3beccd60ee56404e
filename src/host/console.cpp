// Console input: key bytes read and decoded into the key queue, the
// console status, and line input with its editing.
#include "linuxdos.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "../text/cp932.h"
#include "../text/sjis.h"
#include "terminal.h"

namespace host {

using namespace term;

namespace {

// The break signals and those acted on in the console input, held while
// the flags are looked at and released only inside the wait.
sigset_t console_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, sig);
    return set;
}

// The byte a private code at s[i] stands for (a typed character that
// Shift_JIS lacks spells its UTF-8 bytes so), or -1.
int private_raw(const std::string& s, std::size_t i) {
    if (i + 1 >= s.size() || static_cast<uint8_t>(s[i]) != SJ_PRIVATE_LEAD) return -1;
    return sj_private_byte(static_cast<uint8_t>(s[i + 1]));
}

// Where the last character of a typed line begins: the private codes of
// one character go together.
std::size_t last_unit(const std::string& line) {
    std::size_t start = sj_lastchar(line.data(), line.size());
    int b = private_raw(line, start);
    if (b < 0x80 || b >= 0xC0) return start;
    std::size_t p = start;
    while (p > 0) {
        std::size_t q = sj_lastchar(line.data(), p);
        int rb = private_raw(line, q);
        if (rb < 0x80) break;
        p = q;
        if (rb >= 0xC0) break;
    }
    return p;
}

}  // namespace

void LinuxDos::fill(int timeout_ms) {
    raw_on();
    KeyDecoder::Event ev;
    auto act = [this](KeyDecoder::Event e) {
        if (e == KeyDecoder::BREAK) do_break();
        // Ctrl-Z suspends only on the terminal; in a script it is no key.
        if (e == KeyDecoder::SUSPEND && tty_in_) suspend(true);
    };
    for (;;) {
        handle_signals();
        // A resize noticed there is a key of its own.
        if (!keys_.empty() && !eof_) return;
        if (eof_) {
            while (!raw_.empty()) {
                dec_.decode(raw_, keys_, true, ev);
                act(ev);
            }
            if (!keys_.empty()) return;
            do_break();  // the end of the keys is the break
        }
        struct pollfd pfd{0, POLLIN, 0};
        // Before the first screen goes out, the width question's answer
        // when it is there already: the screen is drawn once, at its width.
        bool peeked = false;
        if (probe_pending_ && !probe_peeked_) {
            probe_peeked_ = true;
            peeked = peek_probe_reply();
        }
        con_flush();
        if (!peeked) {
            // The signals are held from the last look at the flags until the
            // wait has begun, so that one arriving in between still ends the
            // wait instead of being noticed only at the next key.
            sigset_t held = console_signals(), old;
            sigprocmask(SIG_BLOCK, &held, &old);
            if (g_signal || g_tstp || g_cont || g_winch) {
                sigprocmask(SIG_SETMASK, &old, nullptr);
                continue;
            }
            // The wait for the terminal's answer to the width question ends
            // the first key wait early at most once.
            int wait = timeout_ms;
            bool probe_wait = false;
            if (probe_pending_) {
                // Past the time, an answer that is already there is still taken.
                long long left = std::max(0LL, probe_deadline_ - now_ms());
                if (wait < 0 || wait > left) {
                    wait = static_cast<int>(left);
                    probe_wait = true;
                }
            }
            struct timespec ts{wait / 1000, (wait % 1000) * 1000000L};
            int r = ppoll(&pfd, 1, wait < 0 ? nullptr : &ts, &old);
            sigprocmask(SIG_SETMASK, &old, nullptr);
            if (r < 0) {
                if (errno == EINTR) continue;
                eof_ = true;
                continue;
            }
            if (r == 0) {
                if (probe_wait) {
                    probe_pending_ = false;  // no answer: one column, as most terminals
                    // Keys typed meanwhile are read now; with none the wait
                    // for a key goes on.
                    if (timeout_ms < 0 && raw_.empty()) continue;
                }
                // Nothing more came: what is pending is complete as it stands.
                while (!raw_.empty()) {
                    dec_.decode(raw_, keys_, true, ev);
                    act(ev);
                }
                return;
            }
            char buf[256];
            ssize_t n = ::read(0, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                eof_ = true;
                continue;
            }
            raw_.append(buf, static_cast<std::size_t>(n));
            if (probe_pending_) {
                take_probe_reply();
                if (raw_.empty()) continue;
            }
        }
        KeyDecoder::Result res;
        do {  // the keys after a Ctrl-Z too
            res = dec_.decode(raw_, keys_, false, ev);
            act(ev);
        } while (ev != KeyDecoder::NONE && !raw_.empty());
        if (res == KeyDecoder::NEED_MORE) {
            timeout_ms = 30;  // a lone ESC is told from a sequence by this wait
            continue;
        }
        if (!keys_.empty()) return;
    }
}

uint8_t LinuxDos::con_in() {
    while (keys_.empty()) fill(-1);
    uint8_t k = keys_.front();
    keys_.pop_front();
    return k;
}

bool LinuxDos::con_status() {
    check_break();
    if (keys_.empty() && !eof_) fill(0);
    return !keys_.empty();
}

void LinuxDos::con_flush_input() {
    // Keys read from a file or a pipe are a script: none of them is lost.
    if (!tty_in_) return;
    // A resize is no typed key: it outlives the flush.
    bool resize = false;
    for (std::size_t i = 0; i + 1 < keys_.size(); ++i)
        if (keys_[i] == 0x00 && keys_[i + 1] == 0xFF) resize = true;
    keys_.clear();
    dec_.mice.clear();
    if (resize) {
        keys_.push_back(0x00);
        keys_.push_back(0xFF);
    }
    raw_.clear();
    tcflush(0, TCIFLUSH);
}

void LinuxDos::line_input(uint8_t* record) {
    std::size_t cap = record[0] ? record[0] - 1u : 0u;
    std::string line;
    read_line(line, cap);
    record[1] = static_cast<uint8_t>(line.size());
    std::memcpy(record + 2, line.data(), line.size());
    record[2 + line.size()] = '\r';
}

void LinuxDos::read_line(std::string& line, std::size_t cap) {
    line.clear();
    bool resized = false;
    // The line is typed from the cursor to column 80 of its row and never
    // wraps: a longer line scrolls within those columns, its start behind a
    // "<" in the first of them. One column stays for the cursor.
    const int row = mirror_.cur_row(), start = mirror_.cur_col();
    const int room = std::max(0, 80 - start);
    int drawn = 0;  // columns of the input shown now
    auto out = [this](const std::string& s) {
        for (char c : s) con_out(static_cast<uint8_t>(c));
    };
    auto redraw = [&]() {
        std::string view;
        if (static_cast<int>(line.size()) <= room) {
            view = line;
        } else if (room > 0) {
            // The tail that fits behind the marker, from a whole character.
            view = "<" + line.substr(sj_tailstart(line.data(), line.size(), static_cast<std::size_t>(room - 1)));
        }
        int now = static_cast<int>(view.size());
        std::string s = "\x1b[" + std::to_string(row) + ";" + std::to_string(start) + "H" + view;
        if (drawn > now) s += std::string(static_cast<std::size_t>(drawn - now), ' ');
        s += "\x1b[" + std::to_string(row) + ";" + std::to_string(start + now) + "H";
        out(s);
        drawn = now;
    };
    for (;;) {
        uint8_t c = con_in();
        if (c == '\r') break;
        if (c == 0x1B) {
            line.assign(1, '\x1b');
            break;
        }
        if (c == 0x00) {
            // An extended key: not part of a line; a resize is told again
            // once the line is in, a mouse event is dropped.
            uint8_t second = con_status() ? con_in() : 0;
            if (second == 0xFF) resized = true;
            dos::MouseEvent dropped;
            if (second == 0xFE) mouse_event(dropped);
            continue;
        }
        if (c == 0x08) {
            if (line.empty()) continue;
            std::size_t last = last_unit(line);
            std::size_t w = line.size() - last;
            line.erase(last);
            if (static_cast<int>(line.size() + w) <= room) {
                out(std::string(w, '\b') + std::string(w, ' ') + std::string(w, '\b'));
                drawn = static_cast<int>(line.size());
            } else {
                redraw();
            }
            continue;
        }
        std::string ch(1, static_cast<char>(c));
        if (iskanji(c)) ch += static_cast<char>(con_in());
        else if (c < 0x20) continue;
        // A character spelt in private codes is typed, refused or erased whole.
        int lead = private_raw(ch, 0);
        int more = lead >= 0xC0 ? utf8_len(static_cast<uint8_t>(lead)) - 1 : 0;
        for (; more > 0 && !keys_.empty() && keys_.front() == SJ_PRIVATE_LEAD; --more) {
            ch += static_cast<char>(con_in());
            ch += static_cast<char>(con_in());
        }
        if (line.size() + ch.size() > cap) {
            con_out(0x07);
            continue;
        }
        line += ch;
        if (static_cast<int>(line.size()) <= room) {
            out(ch);
            drawn = static_cast<int>(line.size());
        } else {
            redraw();
        }
    }
    if (resized) {
        keys_.push_back(0x00);
        keys_.push_back(0xFF);
    }
    con_flush();
}

}  // namespace host
