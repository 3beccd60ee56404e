// The one key reader: whatever a machine sends for its cursor and page
// keys, the callers get one set of codes.
#include "../../dos/dos.h"
#include "console.h"

// Second byte of an extended key (0x00, scan code).
static uint16_t extended(uint8_t scan) {
    // Home and End mean nothing on DOS; where the platform does more,
    // they go to the first and the last entry.
    if ((scan == 0x47 || scan == 0x4F) && dos::services->reach().morecommands) return scan == 0x47 ? KEY_HOME : KEY_END;
    // F5 to F8 and shift-F8 where the platform does file work: codes no
    // single key byte can be (on DOS they read as "?", "@", "A", "B", "[").
    if (((scan >= 0x3F && scan <= 0x42) || scan == 0x5B) && dos::services->reach().filework)
        return static_cast<uint16_t>(0x100 | scan);
    switch (scan) {
    case 0x48: return KEY_UP;
    case 0x50: return KEY_DOWN;
    case 0x4B: return KEY_LEFT;
    case 0x4D: return KEY_RIGHT;
    case 0x49: return KEY_PGUP;
    case 0x51: return KEY_PGDN;
    case 0xFF: return KEY_RESIZE;
    case 0xFE: return KEY_MOUSE;
    default: return scan;  // an unlisted key reads as its scan code
    }
}

// The character after an escape, as some consoles send their cursor keys.
static uint16_t escaped(uint8_t c) {
    switch (c) {
    case '^': return KEY_UP;
    case '_': return KEY_DOWN;
    case '<': return KEY_LEFT;
    case '>': return KEY_RIGHT;
    case '{': return KEY_PGUP;
    case '}': return KEY_PGDN;
    default: return c;  // the escape is lost
    }
}

// A resize that came while the screen was not a list's: the next list that
// waits for a key gets it.
static bool resized = false;

dos::MouseEvent mousenow;

uint16_t Getch(bool resize) {
    if (resize && resized) {
        resized = false;
        return KEY_RESIZE;
    }
    dos::Services* d = dos::services;
    for (;;) {
        uint16_t c = d->con_in();
        switch (c) {
        case 0x00:
            if (d->con_status()) c = extended(d->con_in());
            break;
        case 0x1B:
            // Tested once, at once: no wait for a follower.
            if (d->con_status()) c = escaped(d->con_in());
            break;
        case 0x1E: c = KEY_UP; break;
        case 0x1F: c = KEY_DOWN; break;
        case 0x1D: c = KEY_LEFT; break;
        case 0x1C: c = KEY_RIGHT; break;
        default: break;
        }
        if (c == KEY_RESIZE && !resize) {
            resized = true;
            continue;
        }
        if (c == KEY_MOUSE && (!d->mouse_event(mousenow) || !resize)) continue;
        // Keys typed while the program was busy are dropped, unless the
        // platform keeps them.
        if (!d->reach().typeahead) d->con_flush_input();
        return c;
    }
}
