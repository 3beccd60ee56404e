/*
 * Converts between cp932 codes, Unicode code points and UTF-8, using lookup tables and no state
 * kept between calls. Bytes that have no Shift_JIS form can travel as private two-byte codes, one
 * per byte: utf8_to_sj makes them and sj_to_utf8 turns them back. The lookups answer 0 for "no
 * character", while utf8_next reports failure through len.
 */
#include "cp932.h"

#include <algorithm>
#include <cstdint>

#include "sjis.h"

namespace {
#include "cp932_tables.inc"
}  // namespace

uint32_t cp932_decode(uint16_t code) {
    if (code < 0x100) return cp932_single[code];
    unsigned hi = code >> 8, lo = code & 0xFF;
    // These tests keep the index below inside the table. A trail of 0x7F is let through and reads
    // its own slot.
    if (!iskanji(static_cast<unsigned char>(hi)) || lo < 0x40 || lo > 0xFC) return 0;
    // Closes the gap between the two blocks of lead bytes: 0x81 is row 0, 0x9F row 30 and 0xE0 row
    // 31.
    unsigned row = hi <= 0x9F ? hi - 0x81 : hi - 0xE0 + (0x9F - 0x81 + 1);
    return cp932_double[row * CP932_TRAILS + (lo - 0x40)];
}

uint16_t cp932_encode(uint32_t cp) {
    if (cp < 0x80) return static_cast<uint16_t>(cp);
    const auto* end = cp932_rev_cp + CP932_REV;
    // Needs cp932_rev_cp in ascending order, with cp932_rev_code parallel to it. When either array
    // changes, the other must follow.
    const auto* at = std::lower_bound(cp932_rev_cp, end, cp);
    return at != end && *at == cp ? cp932_rev_code[at - cp932_rev_cp] : 0;
}

// Private code trails for the bytes 0x80-0xFF: 0x40-0x7E, then 0x80-0xC0.
uint8_t sj_private_trail(uint8_t b) {
    // Needs b of 0x80 or more. The split steps over 0x7F, which is no valid trail: 0xBE gives
    // 0x7E, 0xBF gives 0x80 and 0xFF gives 0xC0.
    int i = b - 0x80;
    return static_cast<uint8_t>(i < 63 ? 0x40 + i : 0x80 + (i - 63));
}

int sj_private_byte(uint8_t trail) {
    if (trail >= 0x40 && trail <= 0x7E) return 0x80 + (trail - 0x40);
    if (trail >= 0x80 && trail <= 0xC0) return 0x80 + 63 + (trail - 0x80);
    if (trail == SJ_PRIVATE_BACKSLASH) return '\\';
    if (trail == SJ_PRIVATE_COLON) return ':';
    // No byte value is negative, so -1 can't be mistaken for a result.
    return -1;
}

int utf8_len(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // Continuation bytes and 0xF8 upwards can't start a sequence.
    return 0;
}

uint32_t utf8_next(const char* s, std::size_t n, std::size_t i, std::size_t& len) {
    // Reads s[i] before any check, so i must be below n. A return of 0 is a failure only when len
    // is 0 as well; a NUL byte gives 0 with len 1.
    uint8_t c = static_cast<uint8_t>(s[i]);
    len = 0;
    if (c < 0x80) {
        len = 1;
        return c;
    }
    static const uint32_t mins[] = {0, 0, 0x80, 0x800, 0x10000};
    std::size_t k = static_cast<std::size_t>(utf8_len(c));
    if (!k || i + k > n) return 0;
    // Keeps the lead byte's payload bits. E3 81 82 goes 0x3, 0xC1, 0x3042.
    uint32_t cp = c & (0x7F >> k);
    for (std::size_t j = 1; j < k; ++j) {
        uint8_t t = static_cast<uint8_t>(s[i + j]);
        if ((t & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (t & 0x3F);
    }
    // Refuses forms longer than needed (C0 80 would give 0, below the 0x80 for two bytes), values
    // past Unicode's end, and surrogates.
    if (cp < mins[k] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    len = k;
    return cp;
}

char* utf8_put(char* o, uint32_t cp) {
    // The buffer needs room for four bytes; no terminator is written, and the return value points
    // just past the last byte.
    if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
        return o;
    }
    if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | cp >> 6);
    } else if (cp < 0x10000) {
        *o++ = static_cast<char>(0xE0 | cp >> 12);
        *o++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | cp >> 18);
        *o++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    }
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    return o;
}

void put_utf8(std::string& out, uint32_t cp) {
    char buf[4];
    out.append(buf, static_cast<std::size_t>(utf8_put(buf, cp) - buf));
}

std::string utf8_to_sj(const std::string& u8, bool whole) {
    std::string out;
    out.reserve(u8.size());
    for (std::size_t i = 0; i < u8.size();) {
        std::size_t len;
        uint32_t cp = utf8_next(u8.data(), u8.size(), i, len);
        if (len == 1) {
            out += static_cast<char>(cp);
            i += 1;
            continue;
        }
        uint16_t code = 0;
        // Code points of the private area would read back as raw bytes.
        if (len && !(cp >= 0xE000 && cp <= 0xF8FF)) code = cp932_encode(cp);
        if (code) {
            if (code > 0xFF) out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
            i += len;
            continue;
        }
        // An invalid byte is skipped alone, so that reading can resume at the next one; a valid
        // character without a code is taken whole.
        std::size_t n = len ? len : 1;
        if (whole) {
            // Every byte here is 0x80 or more, as sj_private_trail requires. C3 A9 becomes two
            // codes with the trails 0x84 and 0x69.
            for (std::size_t k = 0; k < n; ++k) {
                out += static_cast<char>(SJ_PRIVATE_LEAD);
                out += static_cast<char>(sj_private_trail(static_cast<uint8_t>(u8[i + k])));
            }
        } else {
            out += '?';
        }
        i += n;
    }
    return out;
}

std::string sj_to_utf8(const std::string& sj) {
    std::string out;
    out.reserve(sj.size() * 3 / 2);
    for (std::size_t i = 0; i < sj.size();) {
        uint8_t c = static_cast<uint8_t>(sj[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (iskanji(c)) {
            if (i + 1 >= sj.size()) {
                out += '?';
                ++i;
                continue;
            }
            uint8_t t = static_cast<uint8_t>(sj[i + 1]);
            int raw = c == SJ_PRIVATE_LEAD ? sj_private_byte(t) : -1;
            // Raw bytes from neighbouring codes land side by side, so the trails 0x84 and 0x69
            // give C3 A9 again.
            if (raw >= 0) out += static_cast<char>(raw);
            else if (uint32_t cp = cp932_decode(static_cast<uint16_t>(c << 8 | t))) put_utf8(out, cp);
            else out += '?';
            i += 2;
            continue;
        }
        if (uint32_t cp = cp932_decode(c)) put_utf8(out, cp);
        else out += '?';
        ++i;
    }
    return out;
}
