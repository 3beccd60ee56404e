// The LZH compressors and member headers; see lzhpack.h.
//
// The packed data of -lh5-, -lh6- and -lh7- is a run of blocks, each:
//
//   16 bits   the number of codes in the block
//   the code lengths of the position tree... in this order:
//     the "temp" tree (19 symbols, 5-bit count), which codes the lengths of
//     the literal/length tree (510 symbols, 9-bit count), then the
//     position tree (dictionary bits + 1 symbols, 4-bit count for -lh5-,
//     5-bit for the others)
//   the codes: a literal byte (symbol 0-255), or a match: its length
//     (symbol 256 + length - 3, lengths 3-256) and its distance less one
//     (the symbol its bit length, the bits below the top one after it)
//
// Bits are written from the top of each byte down. Code lengths are at
// most 16; the codes are canonical (shorter first, then by symbol).
#include "lzhpack.h"

#include <algorithm>
#include <cstring>

namespace lzhpack {

namespace {

const unsigned MINMATCH = 3;
const unsigned MAXMATCH = 256;
const int NC = 256 + MAXMATCH - MINMATCH + 1;  // literal/length symbols: 510
const int NT = 19;                              // temp-tree symbols
const int TBIT = 5;
const int CBIT = 9;
const int MAXBITS = 16;
const int MAXNP = 17;
// Codes per block: long blocks spend less on their trees; shorter ones
// follow the data more closely.
const std::size_t BLOCKCODES = 16384;

}  // namespace

int huffman_lengths(const uint32_t* freq, int n, uint8_t* len) {
    std::fill(len, len + n, 0);
    std::vector<int> syms;
    for (int i = 0; i < n; ++i)
        if (freq[i]) syms.push_back(i);
    int m = static_cast<int>(syms.size());
    if (m < 2) return m;
    std::sort(syms.begin(), syms.end(), [&](int a, int b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });
    // Two queues: the leaves by weight, the inner nodes as they are made
    // (their weights never decrease).
    std::vector<uint64_t> w(2 * m - 1);
    std::vector<int> parent(2 * m - 1, 0);
    for (int i = 0; i < m; ++i) w[i] = freq[syms[i]];
    int leaf = 0, inner = m;
    auto take = [&](int made) {
        if (leaf < m && (inner >= made || w[leaf] <= w[inner])) return leaf++;
        return inner++;
    };
    for (int k = m; k < 2 * m - 1; ++k) {
        int a = take(k), b = take(k);
        w[k] = w[a] + w[b];
        parent[a] = parent[b] = k;
    }
    std::vector<int> depth(2 * m - 1, 0);
    for (int k = 2 * m - 3; k >= 0; --k) depth[k] = depth[parent[k]] + 1;
    // How many leaves at each length, the longer ones folded into MAXBITS
    // and the tree made whole again: each step takes one leaf off the
    // deepest level and splits a shorter one.
    uint32_t count[64] = {};
    for (int i = 0; i < m; ++i) ++count[std::min(depth[i], MAXBITS)];
    uint64_t kraft = 0;
    for (int l = 1; l <= MAXBITS; ++l) kraft += static_cast<uint64_t>(count[l]) << (MAXBITS - l);
    while (kraft > (1u << MAXBITS)) {
        --count[MAXBITS];
        for (int l = MAXBITS - 1; l > 0; --l)
            if (count[l]) {
                --count[l];
                count[l + 1] += 2;
                break;
            }
        --kraft;
    }
    // The longest codes to the rarest symbols.
    int at = 0;
    for (int l = MAXBITS; l >= 1; --l)
        for (uint32_t k = 0; k < count[l]; ++k) len[syms[at++]] = static_cast<uint8_t>(l);
    return m;
}

namespace {

void canonical_codes(const uint8_t* len, int n, uint16_t* code) {
    uint32_t count[MAXBITS + 1] = {}, start[MAXBITS + 2] = {};
    for (int i = 0; i < n; ++i) ++count[len[i]];
    count[0] = 0;
    for (int l = 1; l <= MAXBITS; ++l) start[l + 1] = (start[l] + count[l]) << 1;
    for (int i = 0; i < n; ++i) code[i] = len[i] ? static_cast<uint16_t>(start[len[i]]++) : 0;
}

class BitWriter {
public:
    explicit BitWriter(std::vector<unsigned char>& out) : out_(out) {}
    void put(int n, uint32_t v) {
        acc_ = (acc_ << n) | (v & ((1u << n) - 1));
        bits_ += n;
        if (bits_ >= 32) {
            bits_ -= 32;
            uint32_t w = static_cast<uint32_t>(acc_ >> bits_);
            unsigned char b[4] = {static_cast<unsigned char>(w >> 24), static_cast<unsigned char>(w >> 16),
                                  static_cast<unsigned char>(w >> 8), static_cast<unsigned char>(w)};
            out_.insert(out_.end(), b, b + 4);
        }
    }
    // The last bits, the byte filled with zeros.
    void flush() {
        if (bits_ % 8) put(8 - bits_ % 8, 0);
        while (bits_ >= 8) {
            bits_ -= 8;
            out_.push_back(static_cast<unsigned char>(acc_ >> bits_));
        }
    }

private:
    std::vector<unsigned char>& out_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

unsigned bitlength(uint32_t v) {
    unsigned n = 0;
    while (v) {
        v >>= 1;
        ++n;
    }
    return n;
}

}  // namespace

const char* method_name(Method m) {
    switch (m) {
    case Method::lh6: return "-lh6-";
    case Method::lh7: return "-lh7-";
    default: return "-lh5-";
    }
}

struct Encoder::State {
    // The method's dictionary.
    unsigned dicbit, np, pbit;
    uint32_t wsize;
    // The match search: chains of earlier positions with the same first
    // three bytes. Positions count from the member's first byte; entries
    // hold a position plus one (0: none).
    unsigned hbits;
    std::vector<uint32_t> head, prev;
    unsigned maxchain = 48, goodlen = 8, lazylen = 32, nicelen = 64;
    // The bytes from `base` on; `cur` the next to code, `end` past the last.
    std::vector<unsigned char> buf;
    uint64_t base = 0, cur = 0, end = 0;
    // The match found one position back, waiting to see whether the next
    // position has a longer one.
    bool pending = false;
    unsigned prevlen = 0;
    uint32_t prevdist = 0;
    // The block under way.
    std::vector<uint32_t> codes;  // symbol | (distance - 1) << 16
    uint32_t cfreq[NC] = {}, pfreq[MAXNP] = {};
    // Bits written between blocks.
    std::vector<unsigned char> bitsout;
    BitWriter bits{bitsout};

    explicit State(Method m) {
        dicbit = m == Method::lh7 ? 16 : m == Method::lh6 ? 15 : 13;
        np = dicbit + 1;
        pbit = m == Method::lh5 ? 4 : 5;
        wsize = 1u << dicbit;
        hbits = dicbit >= 15 ? 16 : 15;
        head.assign(std::size_t(1) << hbits, 0);
        prev.assign(wsize, 0);
        buf.reserve(wsize + std::max<std::size_t>(2 * wsize, 1 << 18));
        codes.reserve(BLOCKCODES);
    }

    uint32_t hash(const unsigned char* p) const {
        uint32_t v = p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
        return (v * 2654435761u) >> (32 - hbits);
    }

    // Puts position `at` on its chain; the chain's former first entry.
    uint32_t insert(uint64_t at) {
        uint32_t& h = head[hash(&buf[at - base])];
        uint32_t was = h;
        prev[at & (wsize - 1)] = was;
        h = static_cast<uint32_t>(at + 1);
        return was;
    }

    static unsigned matchlen(const unsigned char* a, const unsigned char* b, unsigned max) {
        unsigned n = 0;
        while (n + 8 <= max) {
            uint64_t x, y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y) return n + static_cast<unsigned>(__builtin_ctzll(x ^ y)) / 8;
            n += 8;
        }
        while (n < max && a[n] == b[n]) ++n;
        return n;
    }

    // The longest match for `cur` beginning at a chain entry, longer than
    // `beat`; its length (0 when none) and distance.
    unsigned longest(uint32_t entry, unsigned beat, unsigned max, uint32_t& dist) {
        const unsigned char* scan = &buf[cur - base];
        unsigned best = std::max(beat, MINMATCH - 1);
        if (best >= max) return 0;
        unsigned found = 0;
        unsigned chain = beat >= goodlen ? maxchain / 4 : maxchain;
        while (entry && chain--) {
            uint64_t at = entry - 1;
            uint64_t d = cur - at;
            // The chain holds the window's positions only while they
            // are under the window's size back.
            if (d >= wsize) break;
            const unsigned char* m = &buf[at - base];
            if (m[best] == scan[best] && m[0] == scan[0]) {
                unsigned n = matchlen(m, scan, max);
                if (n > best) {
                    best = found = n;
                    dist = static_cast<uint32_t>(d);
                    if (n >= nicelen || n >= max) break;
                }
            }
            entry = prev[at & (wsize - 1)];
        }
        return found;
    }

    void literal(unsigned char c, std::vector<unsigned char>& out) {
        codes.push_back(c);
        ++cfreq[c];
        if (codes.size() >= BLOCKCODES) block(out);
    }

    void match(unsigned len, uint32_t dist, std::vector<unsigned char>& out) {
        uint32_t sym = 256 + len - MINMATCH;
        uint32_t p = dist - 1;
        codes.push_back(sym | p << 16);
        ++cfreq[sym];
        ++pfreq[bitlength(p)];
        if (codes.size() >= BLOCKCODES) block(out);
    }

    // Codes what the bytes held allow: all of them at the end, else while
    // a whole match and the position after it lie ahead.
    void run(bool last, std::vector<unsigned char>& out) {
        for (;;) {
            uint64_t avail = end - cur;
            if (!last && avail <= MAXMATCH + 1) break;
            if (!avail) break;
            unsigned max = static_cast<unsigned>(std::min<uint64_t>(avail, MAXMATCH));
            unsigned len = 0;
            uint32_t dist = 0;
            if (avail >= MINMATCH) {
                uint32_t entry = insert(cur);
                if (!(pending && prevlen >= lazylen)) len = longest(entry, pending ? prevlen : 0, max, dist);
                // A shortest match from far back costs more than its
                // three literals.
                if (len == MINMATCH && dist > 4096) len = 0;
            }
            if (pending && prevlen >= MINMATCH && len <= prevlen) {
                match(prevlen, prevdist, out);
                // Its positions after this one go on their chains too.
                uint64_t stop = cur + prevlen - 1;
                for (uint64_t k = cur + 1; k < stop; ++k)
                    if (end - k >= MINMATCH) insert(k);
                cur = stop;
                pending = false;
                prevlen = 0;
            } else {
                if (pending) literal(buf[cur - 1 - base], out);
                pending = true;
                prevlen = len;
                prevdist = dist;
                ++cur;
            }
        }
        if (last && pending) {
            if (prevlen >= MINMATCH) match(prevlen, prevdist, out);
            else literal(buf[cur - 1 - base], out);
            pending = false;
        }
    }

    void put(const unsigned char* p, std::size_t n, std::vector<unsigned char>& out) {
        while (n) {
            if (buf.size() == buf.capacity()) {
                run(false, out);
                // Keep the window behind the next byte to code.
                uint64_t keep = cur > wsize ? cur - wsize : 0;
                if (keep > base) {
                    buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(keep - base));
                    base = keep;
                }
            }
            std::size_t k = std::min(n, buf.capacity() - buf.size());
            buf.insert(buf.end(), p, p + k);
            end += k;
            p += k;
            n -= k;
        }
    }

    // Writes a tree's code lengths the way the temp and position trees
    // are written: a count, then 3 bits a length (7 and more as 7 and
    // ones); `special`: after that many, 2 bits skip lengths of 0 up to
    // the sixth.
    void writelengths(const uint8_t* len, int n, int nbit, int special) {
        while (n > 0 && len[n - 1] == 0) --n;
        bits.put(nbit, static_cast<uint32_t>(n));
        int i = 0;
        while (i < n) {
            int k = len[i++];
            if (k <= 6) bits.put(3, static_cast<uint32_t>(k));
            else bits.put(k - 3, (1u << (k - 3)) - 2);
            if (i == special) {
                while (i < 6 && len[i] == 0) ++i;
                bits.put(2, static_cast<uint32_t>(i - 3));
            }
        }
    }

    void block(std::vector<unsigned char>& out) {
        if (codes.empty()) return;
        uint8_t clen[NC], tlen[NT], plen[MAXNP];
        uint16_t ccode[NC], tcode[NT], pcode[MAXNP];
        bits.put(16, static_cast<uint32_t>(codes.size()));
        int cused = huffman_lengths(cfreq, NC, clen);
        canonical_codes(clen, NC, ccode);
        if (cused >= 2) {
            // The literal/length lengths, as the temp tree codes them:
            // 0 once or twice, 3-18 zeros (symbol 1 and 4 bits), 20 and
            // more (symbol 2 and 9 bits), 19 as one and 18, a length L as
            // L + 2.
            int n = NC;
            while (n > 0 && clen[n - 1] == 0) --n;
            uint32_t tfreq[NT] = {};
            struct Run {
                int sym;
                int extra;  // -1: none
            };
            std::vector<Run> runs;
            for (int i = 0; i < n;) {
                int k = clen[i++];
                if (k) {
                    runs.push_back({k + 2, -1});
                    continue;
                }
                int count = 1;
                while (i < n && clen[i] == 0) {
                    ++i;
                    ++count;
                }
                if (count <= 2) {
                    for (int j = 0; j < count; ++j) runs.push_back({0, -1});
                } else if (count <= 18) {
                    runs.push_back({1, count - 3});
                } else if (count == 19) {
                    runs.push_back({0, -1});
                    runs.push_back({1, 15});
                } else {
                    runs.push_back({2, count - 20});
                }
            }
            for (const Run& r : runs) ++tfreq[r.sym];
            int tused = huffman_lengths(tfreq, NT, tlen);
            canonical_codes(tlen, NT, tcode);
            if (tused >= 2) {
                writelengths(tlen, NT, TBIT, 3);
            } else {
                int only = 0;
                for (int i = 0; i < NT; ++i)
                    if (tfreq[i]) only = i;
                bits.put(TBIT, 0);
                bits.put(TBIT, static_cast<uint32_t>(only));
            }
            bits.put(CBIT, static_cast<uint32_t>(n));
            for (const Run& r : runs) {
                bits.put(tlen[r.sym], tcode[r.sym]);
                if (r.sym == 1) bits.put(4, static_cast<uint32_t>(r.extra));
                else if (r.sym == 2) bits.put(CBIT, static_cast<uint32_t>(r.extra));
            }
        } else {
            int only = 0;
            for (int i = 0; i < NC; ++i)
                if (cfreq[i]) only = i;
            bits.put(TBIT, 0);
            bits.put(TBIT, 0);
            bits.put(CBIT, 0);
            bits.put(CBIT, static_cast<uint32_t>(only));
        }
        int pused = huffman_lengths(pfreq, static_cast<int>(np), plen);
        canonical_codes(plen, static_cast<int>(np), pcode);
        if (pused >= 2) {
            writelengths(plen, static_cast<int>(np), static_cast<int>(pbit), -1);
        } else {
            int only = 0;
            for (unsigned i = 0; i < np; ++i)
                if (pfreq[i]) only = static_cast<int>(i);
            bits.put(static_cast<int>(pbit), 0);
            bits.put(static_cast<int>(pbit), static_cast<uint32_t>(only));
        }
        for (uint32_t c : codes) {
            uint32_t sym = c & 0xFFFF;
            bits.put(clen[sym], ccode[sym]);
            if (sym >= 256) {
                uint32_t p = c >> 16;
                unsigned b = bitlength(p);
                bits.put(plen[b], pcode[b]);
                if (b > 1) bits.put(static_cast<int>(b - 1), p & ((1u << (b - 1)) - 1));
            }
        }
        codes.clear();
        std::fill(std::begin(cfreq), std::end(cfreq), 0);
        std::fill(std::begin(pfreq), std::end(pfreq), 0);
        out.insert(out.end(), bitsout.begin(), bitsout.end());
        bitsout.clear();
    }
};

Encoder::Encoder(Method m) : s_(new State(m)) {}
Encoder::~Encoder() = default;

void Encoder::put(const unsigned char* p, std::size_t n, std::vector<unsigned char>& out) {
    s_->put(p, n, out);
}

void Encoder::finish(std::vector<unsigned char>& out) {
    s_->run(true, out);
    s_->block(out);
    s_->bits.flush();
    out.insert(out.end(), s_->bitsout.begin(), s_->bitsout.end());
    s_->bitsout.clear();
}

// ---- CRC-16 ----

namespace {

// Eight tables: the CRC taken eight bytes at a time.
struct CrcTable {
    uint16_t t[8][256];
    CrcTable() {
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t c = static_cast<uint16_t>(i);
            for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>(c & 1 ? (c >> 1) ^ 0xA001 : c >> 1);
            t[0][i] = c;
        }
        for (unsigned i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k) t[k][i] = static_cast<uint16_t>(t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8));
    }
};

const CrcTable CRC;

}  // namespace

uint16_t crc16(uint16_t crc, const unsigned char* p, std::size_t n) {
    const auto& t = CRC.t;
    while (n >= 8) {
        crc = static_cast<uint16_t>(t[7][(p[0] ^ crc) & 0xFF] ^ t[6][(p[1] ^ (crc >> 8)) & 0xFF] ^ t[5][p[2]] ^
                                    t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
        p += 8;
        n -= 8;
    }
    while (n--) crc = static_cast<uint16_t>(t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8));
    return crc;
}

// ---- Headers ----
//
// Level 0 and level 1 begin alike:
//   0  header size (from byte 2 to the end of the base header)
//   1  checksum: the sum of those bytes, low 8 bits
//   2  method, 5 bytes
//   7  packed size (level 1: the extended headers counted in), 32 bits
//  11  original size, 32 bits
//  15  DOS time, then date (16 bits each)
//  19  attribute (0x20)
//  20  level
//  21  name length, then the name (level 0: the whole path, "\\" between)
//  then the CRC-16 of the data (16 bits); level 1 goes on with the
//  system (0: none said), and the size of the first extended header.
// Each extended header: its type, its data, the size of the next (0: no
// more). Type 0x00: the CRC-16 of the whole header, taken with that field
// 0; 0x02: the directory, 0xFF after each part; 0x50: the Unix mode;
// 0x54: the Unix time.

namespace {

const std::size_t H_SIZE = 0, H_SUM = 1, H_METHOD = 2, H_PACKED = 7, H_ORIGINAL = 11, H_STAMP = 15, H_ATTR = 19,
                  H_LEVEL = 20, H_NAMELEN = 21, H_NAME = 22;

void le16(std::string& s, std::size_t at, uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void le32(std::string& s, std::size_t at, uint32_t v) {
    le16(s, at, v & 0xFFFF);
    le16(s, at + 2, v >> 16);
}

bool sjlead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

std::string header(const Header& h) {
    const std::size_t maxbase = 255;
    std::string name = h.path, dir;
    if (h.level != 0) {
        // The last "\\" that is no Shift_JIS trail byte parts the
        // directory from the name.
        std::size_t cut = std::string::npos;
        for (std::size_t i = 0; i < h.path.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(h.path[i]);
            if (sjlead(c) && i + 1 < h.path.size()) ++i;
            else if (c == '\\') cut = i;
        }
        if (cut != std::string::npos) {
            name = h.path.substr(cut + 1);
            for (std::size_t i = 0; i <= cut; ++i) {
                unsigned char c = static_cast<unsigned char>(h.path[i]);
                if (sjlead(c) && i + 1 <= cut) {
                    dir += h.path.substr(i, 2);
                    ++i;
                } else {
                    dir += c == '\\' ? '\xFF' : static_cast<char>(c);
                }
            }
        }
    }
    std::size_t base = H_NAME + name.size() + 2 + (h.level == 0 ? 0 : 3);
    if (base - 2 > maxbase || name.size() > 255) return std::string();
    std::string s(base, '\0');
    s[H_SIZE] = static_cast<char>(base - 2);
    std::memcpy(&s[H_METHOD], h.method, 5);
    le32(s, H_ORIGINAL, h.size);
    le32(s, H_STAMP, h.dosstamp);
    s[H_ATTR] = 0x20;
    s[H_LEVEL] = static_cast<char>(h.level == 0 ? 0 : 1);
    s[H_NAMELEN] = static_cast<char>(name.size());
    std::memcpy(&s[H_NAME], name.data(), name.size());
    le16(s, H_NAME + name.size(), h.crc);
    uint64_t packed = h.packed;
    std::size_t crcat = 0;
    if (h.level != 0) {
        s[H_NAME + name.size() + 2] = 0;  // system
        // The extended headers, each preceded by its size.
        std::vector<std::string> ext;
        ext.push_back(std::string(3, '\0'));  // the header's CRC, filled in below
        if (!dir.empty()) ext.push_back('\x02' + dir);
        if (h.mode >= 0) {
            std::string m(3, '\0');
            m[0] = 0x50;
            le16(m, 1, static_cast<uint32_t>(h.mode) & 0xFFFF);
            ext.push_back(m);
        }
        std::string t(5, '\0');
        t[0] = 0x54;
        // 32 unsigned bits: a time outside them is held at the nearest end.
        le32(t, 1, static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(h.mtime, 0), 0xFFFFFFFF)));
        ext.push_back(t);
        for (std::size_t k = 0; k < ext.size(); ++k) {
            std::size_t size = ext[k].size() + 2;
            if (size > 0xFFFF) return std::string();
            le16(s, s.size() - 2, static_cast<uint32_t>(size));
            if (k == 0) crcat = s.size() + 1;
            s += ext[k];
            s += std::string(2, '\0');
            packed += size;
        }
    }
    if (packed > 0xFFFFFFFFu) return std::string();
    le32(s, H_PACKED, static_cast<uint32_t>(packed));
    unsigned sum = 0;
    for (std::size_t i = H_METHOD; i < base; ++i) sum += static_cast<unsigned char>(s[i]);
    s[H_SUM] = static_cast<char>(sum & 0xFF);
    if (crcat) le16(s, crcat, crc16(0, reinterpret_cast<const unsigned char*>(s.data()), s.size()));
    return s;
}

uint32_t dosstamp(time_t t) {
    struct tm tm;
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (0u << 9 | 1u << 5 | 1u) << 16;
    if (tm.tm_year > 80 + 127) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    uint32_t date = static_cast<uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    uint32_t time = static_cast<uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | time;
}

}  // namespace lzhpack
