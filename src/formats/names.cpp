#include "names.h"

#include "../text/cp932.h"
#include "../text/sjis.h"
#include "arcmember.h"

bool utf8_valid(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        std::size_t len;
        utf8_next(s, n, i, len);
        if (!len) return false;
        i += len;
    }
    return true;
}

bool sj_readable(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (!iskanji(c)) {
            if (!cp932_decode(c)) return false;
            ++i;
            continue;
        }
        if (i + 1 >= n) return false;
        unsigned char t = static_cast<unsigned char>(s[i + 1]);
        if (!(c == SJ_PRIVATE_LEAD && sj_private_byte(t) >= 0) && !cp932_decode(static_cast<uint16_t>(c << 8 | t)))
            return false;
        i += 2;
    }
    return true;
}

uint32_t zip_crc32(const void* p, std::size_t n) {
    static const struct Table {
        uint32_t v[256];
        Table() {
            for (uint32_t i = 0; i < 256; ++i) {
                uint32_t c = i;
                for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
                v[i] = c;
            }
        }
    } table;
    const unsigned char* b = static_cast<const unsigned char*>(p);
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = table.v[(c ^ b[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

namespace {

// Info-ZIP Unicode Path extra field, inside the extra field as
// id 0x7075, data size, then:
//
//    0   1  version, 1
//    1   4  CRC-32 of the name in the header
//    5      the name, UTF-8, to the end of the data
constexpr std::size_t UP_VERSION = 0, UP_CRC = 1, UP_NAME = 5;

bool unicodepath(const ZipNameFields& f, std::string& u8) {
    const unsigned char* x = f.extra;
    std::size_t len = f.extra ? f.extralen : 0;
    for (std::size_t p = 0; p + 4 <= len;) {
        uint16_t id = le16(x + p);
        std::size_t size = le16(x + p + 2);
        const unsigned char* d = x + p + 4;
        if (size > len - p - 4) return false;
        if (id == ZIP_EXTRA_UNICODEPATH && size > UP_NAME && d[UP_VERSION] == 1 &&
            le32(d + UP_CRC) == zip_crc32(f.name, f.n)) {
            const char* name = reinterpret_cast<const char*>(d + UP_NAME);
            if (!utf8_valid(name, size - UP_NAME)) return false;
            u8.assign(name, size - UP_NAME);
            return true;
        }
        p += 4 + size;
    }
    return false;
}

bool nonascii(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return true;
    return false;
}

}  // namespace

NameKind storedname_kind(const char* s, std::size_t n, bool unixmade) {
    if (!nonascii(s, n)) return NAME_SJIS;
    bool utf8 = utf8_valid(s, n);
    if (utf8 && unixmade) return NAME_UTF8;
    bool sj = sj_readable(s, n);
    if (utf8 && !sj) return NAME_UTF8;
    return sj ? NAME_SJIS : NAME_RAW;
}

NameKind zipname_kind(const ZipNameFields& f, std::string& u8) {
    if (f.flags & ZIP_FLAG_UTF8) {
        u8.assign(f.name, f.n);
        return NAME_UTF8;
    }
    if (unicodepath(f, u8)) return NAME_UTF8;
    NameKind k = storedname_kind(f.name, f.n, (f.madeby >> 8) == ZIP_HOST_UNIX);
    if (k == NAME_UTF8) u8.assign(f.name, f.n);
    return k;
}

bool zipname_utf8(const ZipNameFields& f, std::string& u8) { return zipname_kind(f, u8) == NAME_UTF8; }

NameKind lzhname_kind(const std::string& whole, uint8_t os) { return storedname_kind(whole.data(), whole.size(), os == 'U'); }

bool sjis_hostname(const std::string& name) {
    if (utf8_valid(name.data(), name.size())) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
        if (c < 0x80) continue;
        if (iskanji(c)) {
            if (c >= SJ_PRIVATE_LEAD && c <= 0xF9) return false;
            if (i + 1 >= name.size()) return false;
            if (!cp932_decode(static_cast<uint16_t>(c << 8 | static_cast<unsigned char>(name[i + 1])))) return false;
            ++i;
            continue;
        }
        if (c < 0xA1 || c > 0xDF) return false;  // half-width katakana are the single high bytes
    }
    return true;
}
