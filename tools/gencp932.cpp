// Build-time generator of the CP932 tables: asks the C library's iconv
// "CP932" converter about every character and writes what it answers as
// C++ arrays, so that the programs convert Shift_JIS without loading a
// code-page module when they run.
//
//   gencp932 OUTPUT
//
// The output holds three tables:
//   cp932_single[256]          code point of each single byte, 0 for none
//   cp932_double[LEADS * 189]   code point of each double-byte character,
//                              lead 0x81-0x9F and 0xE0-0xFC, trail
//                              0x40-0xFC; 0 for none
//   cp932_rev_cp[], cp932_rev_code[]  every code point above 0x7F that the
//                              converter encodes, ascending, with its code
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../src/text/sjis.h"

namespace {

iconv_t open_or_die(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "gencp932: iconv cannot convert from %s to %s\n", from, to);
        std::exit(1);
    }
    return cd;
}

// Converts one unit; false when it does not convert whole.
bool conv(iconv_t cd, const std::string& in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size();
    char buf[16];
    char* op = buf;
    std::size_t ol = sizeof buf;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il) return false;
    out.assign(buf, sizeof buf - ol);
    return true;
}

void put_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The one code point that a UTF-8 text holds, 0 when it holds another
// number of them.
uint32_t one_char(const std::string& u) {
    if (u.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(u[0]);
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || n != u.size()) return 0;
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(u[k]) & 0x3F);
    return cp;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gencp932 OUTPUT\n");
        return 2;
    }
    iconv_t dec = open_or_die("UTF-8", "CP932"), enc = open_or_die("CP932", "UTF-8");

    uint32_t single[256] = {};
    for (unsigned b = 0; b < 256; ++b) {
        std::string u;
        if (conv(dec, std::string(1, static_cast<char>(b)), u)) single[b] = one_char(u);
    }
    for (unsigned b = 0; b < 0x80; ++b) {
        if (single[b] != b && b) {
            std::fprintf(stderr, "gencp932: byte 0x%02X is not ASCII in CP932\n", b);
            return 1;
        }
    }
    std::vector<uint32_t> dbl;
    unsigned leads = 0;
    for (unsigned hi = 0x80; hi < 0x100; ++hi) {
        if (iskanji(static_cast<unsigned char>(hi))) ++leads;
        for (unsigned lo = 0; lo < 0x100; ++lo) {
            std::string u;
            uint32_t cp = 0;
            if (conv(dec, std::string{static_cast<char>(hi), static_cast<char>(lo)}, u)) cp = one_char(u);
            bool inside = iskanji(static_cast<unsigned char>(hi)) && lo >= 0x40 && lo <= 0xFC;
            if (inside) dbl.push_back(cp);
            // Outside the double-byte range two bytes are two characters
            // (or none): the tables below rely on it.
            else if (cp) {
                std::fprintf(stderr, "gencp932: 0x%02X%02X decodes to one character\n", hi, lo);
                return 1;
            }
            if (cp > 0xFFFF) {
                std::fprintf(stderr, "gencp932: 0x%02X%02X decodes outside the BMP\n", hi, lo);
                return 1;
            }
        }
    }
    std::vector<std::pair<uint32_t, uint16_t>> rev;
    for (uint32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string u, out;
        put_utf8(u, cp);
        if (!conv(enc, u, out)) continue;
        uint16_t code = 0;
        if (out.size() == 1) code = static_cast<unsigned char>(out[0]);
        else if (out.size() == 2) code = static_cast<uint16_t>(static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]));
        if (code) rev.push_back({cp, code});
    }

    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Generated at build time by tools/gencp932.cpp from iconv's CP932 converter.\n");
    std::fprintf(f, "// Included by src/core/cp932.cpp only.\n\n");
    std::fprintf(f, "constexpr unsigned CP932_LEADS = %u, CP932_TRAILS = %u;\n\n", leads, 0xFCu - 0x40u + 1);
    std::fprintf(f, "const uint16_t cp932_single[256] = {");
    for (unsigned b = 0; b < 256; ++b) std::fprintf(f, "%s0x%04X,", b % 12 ? " " : "\n    ", single[b]);
    std::fprintf(f, "\n};\n\nconst uint16_t cp932_double[CP932_LEADS * CP932_TRAILS] = {");
    for (std::size_t i = 0; i < dbl.size(); ++i) std::fprintf(f, "%s0x%04X,", i % 12 ? " " : "\n    ", dbl[i]);
    std::fprintf(f, "\n};\n\nconstexpr std::size_t CP932_REV = %zu;\n\n", rev.size());
    std::fprintf(f, "const %s cp932_rev_cp[CP932_REV] = {", rev.back().first > 0xFFFF ? "uint32_t" : "uint16_t");
    for (std::size_t i = 0; i < rev.size(); ++i) std::fprintf(f, "%s0x%04X,", i % 12 ? " " : "\n    ", rev[i].first);
    std::fprintf(f, "\n};\n\nconst uint16_t cp932_rev_code[CP932_REV] = {");
    for (std::size_t i = 0; i < rev.size(); ++i) std::fprintf(f, "%s0x%04X,", i % 12 ? " " : "\n    ", rev[i].second);
    std::fprintf(f, "\n};\n");
    if (std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    iconv_close(dec);
    iconv_close(enc);
    return 0;
}
