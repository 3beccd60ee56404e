#include "sjconv.h"

#include <iconv.h>

#include <cstring>
#include <unordered_map>

#include "../core/sjis.h"

namespace host {

namespace {

constexpr uint8_t PRIVATE_LEAD = 0xF0;

// Private code for a raw byte 0x80-0xFF: trail 0x40-0x7E, then 0x80-0xC0.
uint8_t private_trail(uint8_t b) {
    int i = b - 0x80;
    return static_cast<uint8_t>(i < 63 ? 0x40 + i : 0x80 + (i - 63));
}
// Private codes of the two ASCII bytes that a host name may hold but a DOS
// name may not: a backslash and a colon.
constexpr uint8_t PRIVATE_BACKSLASH = 0xC1, PRIVATE_COLON = 0xC2;

int private_byte(uint8_t trail) {
    if (trail >= 0x40 && trail <= 0x7E) return 0x80 + (trail - 0x40);
    if (trail >= 0x80 && trail <= 0xC0) return 0x80 + 63 + (trail - 0x80);
    if (trail == PRIVATE_BACKSLASH) return '\\';
    if (trail == PRIVATE_COLON) return ':';
    return -1;
}

struct Iconv {
    iconv_t cd;
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    // Converts one unit; false when it does not convert.
    bool conv(const char* in, std::size_t n, char* out, std::size_t& outn) {
        if (cd == reinterpret_cast<iconv_t>(-1)) return false;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(in);
        char* op = out;
        std::size_t il = n, ol = outn;
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il) return false;
        outn = outn - ol;
        return true;
    }
};

// Decodes one UTF-8 character at s[i]; its length in len, or 0 when the
// bytes there are not UTF-8.
uint32_t utf8_next(const std::string& s, std::size_t i, std::size_t& len) {
    uint8_t c = s[i];
    len = 0;
    if (c < 0x80) { len = 1; return c; }
    static const uint32_t mins[] = {0, 0, 0x80, 0x800, 0x10000};
    std::size_t n = static_cast<std::size_t>(utf8_len(c));
    if (!n) return 0;
    uint32_t cp = c & (0x7F >> n), min = mins[n];
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        uint8_t t = s[i + k];
        if ((t & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (t & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    len = n;
    return cp;
}

// CP932 code of a code point, 0 when CP932 has none.
uint16_t unicode_to_sjis(uint32_t cp) {
    static std::unordered_map<uint32_t, uint16_t> cache;
    static Iconv cd("CP932", "UTF-8");
    auto it = cache.find(cp);
    if (it != cache.end()) return it->second;
    std::string u;
    put_utf8(u, cp);
    char out[8];
    std::size_t on = sizeof out;
    uint16_t code = 0;
    if (cd.conv(u.data(), u.size(), out, on)) {
        if (on == 1) code = static_cast<uint8_t>(out[0]);
        else if (on == 2) code = static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 | static_cast<uint8_t>(out[1]));
    }
    cache.emplace(cp, code);
    return code;
}

}  // namespace

int utf8_len(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

char* utf8_put(char* o, uint32_t cp) {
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

uint32_t sjis_char_to_unicode(uint16_t code) {
    static uint32_t table[65536];  // 0 unknown, 0xFFFFFFFF no character
    static Iconv cd("UTF-8", "CP932");
    if (code < 0x80) return code;
    uint32_t& slot = table[code];
    if (slot == 0) {
        char in[2];
        std::size_t n;
        if (code < 0x100) { in[0] = static_cast<char>(code); n = 1; }
        else { in[0] = static_cast<char>(code >> 8); in[1] = static_cast<char>(code & 0xFF); n = 2; }
        char out[8];
        std::size_t on = sizeof out;
        slot = 0xFFFFFFFF;
        if (cd.conv(in, n, out, on)) {
            std::size_t len;
            uint32_t cp = utf8_next(std::string(out, on), 0, len);
            if (len == on && cp) slot = cp;
        }
    }
    return slot == 0xFFFFFFFF ? 0 : slot;
}

std::string utf8_to_sjis(const std::string& u8, bool whole) {
    std::string out;
    out.reserve(u8.size());
    for (std::size_t i = 0; i < u8.size();) {
        std::size_t len;
        uint32_t cp = utf8_next(u8, i, len);
        if (len == 1) { out += static_cast<char>(cp); i += 1; continue; }
        uint16_t code = 0;
        // Code points of the private range would read back as raw bytes.
        if (len && !(cp >= 0xE000 && cp <= 0xF8FF)) code = unicode_to_sjis(cp);
        if (code) {
            if (code > 0xFF) out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
            i += len;
            continue;
        }
        std::size_t n = len ? len : 1;
        if (whole) {
            for (std::size_t k = 0; k < n; ++k) {
                out += static_cast<char>(PRIVATE_LEAD);
                out += static_cast<char>(private_trail(static_cast<uint8_t>(u8[i + k])));
            }
        } else {
            out += '?';
        }
        i += n;
    }
    return out;
}

std::string hostname_to_sjis(const std::string& u8name) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t i = 0;; ++i) {
        if (i < u8name.size() && u8name[i] != '\\' && u8name[i] != ':') continue;
        out += utf8_to_sjis(u8name.substr(from, i - from), true);
        if (i == u8name.size()) break;
        out += static_cast<char>(PRIVATE_LEAD);
        out += static_cast<char>(u8name[i] == '\\' ? PRIVATE_BACKSLASH : PRIVATE_COLON);
        from = i + 1;
    }
    return out;
}

std::string sjis_to_utf8(const std::string& sj) {
    std::string out;
    out.reserve(sj.size() * 3 / 2);
    for (std::size_t i = 0; i < sj.size();) {
        uint8_t c = sj[i];
        if (c < 0x80) { out += static_cast<char>(c); ++i; continue; }
        if (iskanji(c)) {
            if (i + 1 >= sj.size()) { out += '?'; ++i; continue; }
            uint8_t t = sj[i + 1];
            int raw = c == PRIVATE_LEAD ? private_byte(t) : -1;
            if (raw >= 0) out += static_cast<char>(raw);
            else if (uint32_t cp = sjis_char_to_unicode(static_cast<uint16_t>(c << 8 | t))) put_utf8(out, cp);
            else out += '?';
            i += 2;
            continue;
        }
        if (uint32_t cp = sjis_char_to_unicode(c)) put_utf8(out, cp);
        else out += '?';
        ++i;
    }
    return out;
}

}  // namespace host
