// The LZH compressors and header writer: data packed here and read back
// by liblhasa's decoders in memory, whole archives by the lhasa tool, by
// 7z where it is installed, and by the program's own header walk.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

extern "C" {
#include <lhasa.h>
}

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../src/formats/bytesrc.h"
#include "../../src/formats/lzhwalk.h"
#include "../../src/formats/lzhpack.h"
#include "../support/runproc.h"
#include "place.h"

using lzhpack::Method;

namespace {

std::string packed(const std::string& data, Method m, std::size_t piece = 1 << 16) {
    lzhpack::Encoder e(m);
    std::vector<unsigned char> out;
    for (std::size_t at = 0; at < data.size(); at += piece) {
        std::size_t n = std::min(piece, data.size() - at);
        e.put(reinterpret_cast<const unsigned char*>(data.data()) + at, n, out);
    }
    e.finish(out);
    return std::string(out.begin(), out.end());
}

struct Mem {
    const std::string* s;
    std::size_t at = 0;
};

size_t readmem(void* buf, size_t n, void* user) {
    Mem* m = static_cast<Mem*>(user);
    std::size_t k = std::min(n, m->s->size() - m->at);
    std::memcpy(buf, m->s->data() + m->at, k);
    m->at += k;
    return k;
}

// What liblhasa's decoder makes of the packed bytes (at most `size` bytes).
std::string unpacked(const std::string& bytes, Method m, std::size_t size) {
    std::string name = lzhpack::method_name(m);
    LHADecoderType* type = lha_decoder_for_name(&name[0]);
    EXPECT_NE(type, nullptr);
    Mem mem{&bytes};
    LHADecoder* d = lha_decoder_new(type, readmem, &mem, size);
    std::string out;
    std::vector<unsigned char> buf(1 << 16);
    while (std::size_t n = lha_decoder_read(d, buf.data(), buf.size())) out.append(buf.begin(), buf.begin() + n);
    lha_decoder_free(d);
    return out;
}

std::string textof(std::size_t n) {
    // Lines like source text: words repeated at many distances.
    std::mt19937 r(7);
    const char* words[] = {"int", "return", "static", "const", "struct", "the", "(void)", "{", "}", "if", "for",
                           "unsigned", "char*", "size_t", "while", "=", "==", "+=", "0;", "1);", "->", "buf"};
    std::string s;
    while (s.size() < n) {
        s += std::string(r() % 9, ' ');
        for (int k = static_cast<int>(r() % 8); k >= 0; --k) s += std::string(words[r() % 22]) + " ";
        s += std::to_string(r() % 1000) + "\n";
    }
    s.resize(n);
    return s;
}

std::string randomof(std::size_t n, unsigned seed) {
    std::mt19937 r(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(r());
    return s;
}

TEST(LzhPack, EveryMethodDecodesToTheSameBytes) {
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"two bytes", "ab"},
        {"one byte repeated", std::string(300000, 'a')},
        {"64 KiB of text", textof(65536)},
        {"64 KiB and one", textof(65537)},
        {"64 KiB less one", textof(65535)},
        {"random", randomof(200000, 1)},
        {"text, blocks of many codes", textof(1500000)},
        {"random with repeats far back", randomof(40000, 2) + randomof(70000, 3) + randomof(40000, 2)},
        {"a period longer than the smallest window", [] {
             std::string u = randomof(20000, 4), s;
             while (s.size() < 400000) s += u;
             return s;
         }()},
    };
    for (Method m : {Method::lh5, Method::lh6, Method::lh7})
        for (const Case& c : cases) {
            std::string p = packed(c.data, m);
            EXPECT_EQ(unpacked(p, m, c.data.size()), c.data) << lzhpack::method_name(m) << " " << c.what;
            // Fed a byte at a time, the encoder makes the same bytes.
            if (c.data.size() <= 70000) {
                EXPECT_EQ(packed(c.data, m, 1), p) << c.what;
            }
        }
}

TEST(LzhPack, TextShrinksAndTheLargerWindowsFindFartherRepeats) {
    std::string t = textof(1 << 20);
    EXPECT_LT(packed(t, Method::lh5).size(), t.size() / 3);
    // A 20000-byte pattern repeated: beyond -lh5-'s 8 KiB, within the others'.
    std::string u = randomof(20000, 5), s;
    while (s.size() < 200000) s += u;
    EXPECT_GT(packed(s, Method::lh5).size(), s.size() * 9 / 10);
    EXPECT_LT(packed(s, Method::lh6).size(), s.size() / 5);
    EXPECT_LT(packed(s, Method::lh7).size(), s.size() / 5);
}

TEST(LzhPack, CodeLengthsStayWithinSixteenBitsAndMakeAWholeTree) {
    // Fibonacci counts would give a tree 29 deep.
    uint32_t freq[40] = {};
    uint32_t a = 1, b = 1;
    for (int i = 0; i < 30; ++i) {
        freq[i] = a;
        uint32_t c = a + b;
        a = b;
        b = c;
    }
    uint8_t len[40];
    EXPECT_EQ(lzhpack::huffman_lengths(freq, 40, len), 30);
    uint64_t kraft = 0;
    int longest = 0;
    for (int i = 0; i < 40; ++i) {
        if (i >= 30) {
            EXPECT_EQ(len[i], 0);
        } else if (i > 0) {
            EXPECT_LE(len[i], len[i - 1]) << i;  // the more frequent never longer
        }
        if (len[i]) kraft += uint64_t(1) << (16 - len[i]);
        longest = std::max<int>(longest, len[i]);
    }
    EXPECT_EQ(longest, 16);
    EXPECT_EQ(kraft, uint64_t(1) << 16);
    // One symbol, or none: no tree.
    uint32_t one[5] = {0, 0, 7, 0, 0};
    EXPECT_EQ(lzhpack::huffman_lengths(one, 5, len), 1);
    EXPECT_EQ(len[2], 0);
}

TEST(LzhPack, TheCrcIsLzhs) {
    const unsigned char abc[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(lzhpack::crc16(0, abc, 9), 0xBB3D);  // CRC-16/ARC of "123456789"
    std::string t = textof(1001);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(t.data());
    EXPECT_EQ(lzhpack::crc16(lzhpack::crc16(0, p, 13), p + 13, 988), lzhpack::crc16(0, p, 1001));
}

// An archive of members made here: header, data, and the end mark.
struct Built {
    std::string name;  // Shift_JIS path, "\\" separated
    std::string data;
    int level;
    time_t mtime;
};

std::string archive(const std::vector<Built>& members, Method m = Method::lh5) {
    std::string a;
    for (const Built& b : members) {
        lzhpack::Header h;
        std::string p = packed(b.data, m);
        std::string body = p.size() < b.data.size() ? p : b.data;
        std::memcpy(h.method, p.size() < b.data.size() ? lzhpack::method_name(m) : "-lh0-", 6);
        h.path = b.name;
        h.packed = static_cast<uint32_t>(body.size());
        h.size = static_cast<uint32_t>(b.data.size());
        h.crc = lzhpack::crc16(0, reinterpret_cast<const unsigned char*>(b.data.data()), b.data.size());
        h.mtime = b.mtime;
        h.dosstamp = lzhpack::dosstamp(b.mtime);
        h.mode = 0100755;
        h.level = b.level;
        std::string hb = lzhpack::header(h);
        EXPECT_FALSE(hb.empty()) << b.name;
        a += hb + body;
    }
    return a + std::string(1, '\0');
}

TEST(LzhPack, HeadersReadByTheOwnWalkAndByLiblhasa) {
    const time_t odd = 1700000001;  // an odd second, which the DOS field cannot hold
    // 表 is 0x95 0x5C: its second byte is no separator.
    const std::string hyo = "\x95\x5C";
    std::vector<Built> ms = {
        {"A.TXT", textof(5000), 1, odd},
        {"SRC\\" + hyo + "\\MAIN.C", textof(3000), 1, odd + 2},
        {"LHARC\\OLD.TXT", textof(100), 0, odd + 4},
        {"EMPTY", "", 1, odd},
    };
    std::string a = archive(ms);
    MemSource src(reinterpret_cast<const unsigned char*>(a.data()), a.size());
    std::vector<LzhHeader> hs;
    lzh_walk(src, [&](const LzhHeader& h) {
        hs.push_back(h);
        return true;
    });
    ASSERT_EQ(hs.size(), ms.size());
    for (std::size_t k = 0; k < ms.size(); ++k) {
        EXPECT_EQ(hs[k].whole, ms[k].name);
        EXPECT_EQ(hs[k].size, ms[k].data.size());
        EXPECT_EQ(hs[k].level, ms[k].level);
        EXPECT_EQ(hs[k].crc, lzhpack::crc16(0, reinterpret_cast<const unsigned char*>(ms[k].data.data()), ms[k].data.size()));
        EXPECT_EQ(hs[k].unixmode, ms[k].level ? 0100755 : -1);
    }
    EXPECT_EQ(std::string(hs[0].method), "-lh5-");
    EXPECT_EQ(std::string(hs[3].method), "-lh0-");

    // liblhasa: the Unix time to the second, the header CRC and checksum
    // accepted, every member's data whole.
    char tmpl[] = "/tmp/vsk-lzhpack-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, a.data(), a.size()), static_cast<ssize_t>(a.size()));
    close(fd);
    FILE* f = fopen(tmpl, "rb");
    LHAInputStream* in = lha_input_stream_from_FILE(f);
    LHAReader* r = lha_reader_new(in);
    std::size_t k = 0;
    while (LHAFileHeader* h = lha_reader_next_file(r)) {
        ASSERT_LT(k, ms.size());
        if (ms[k].level == 1) {
            EXPECT_EQ(h->timestamp, static_cast<unsigned>(ms[k].mtime)) << k;
        }
        std::string got;
        std::vector<char> buf(4096);
        while (std::size_t n = lha_reader_read(r, buf.data(), buf.size())) got.append(buf.data(), n);
        EXPECT_EQ(got, ms[k].data) << k;
        ++k;
    }
    EXPECT_EQ(k, ms.size());
    lha_reader_free(r);
    lha_input_stream_free(in);
    fclose(f);
    // The lhasa tool and 7z test every member.
    runproc::Proc t = runproc::run({"lhasa", "t", tmpl}, "/tmp");
    EXPECT_EQ(t.code, 0) << t.out << t.err;
    if (access("/usr/bin/7z", X_OK) == 0) {
        std::string with = std::string(tmpl) + ".lzh";
        rename(tmpl, with.c_str());
        runproc::Proc z = runproc::run({"7z", "t", with}, "/tmp");
        EXPECT_EQ(z.code, 0) << z.out << z.err;
        unlink(with.c_str());
    }
    unlink(tmpl);
}

TEST(LzhPack, ANameTooLongForTheHeaderIsRefused) {
    lzhpack::Header h;
    h.path = std::string(230, 'a');
    EXPECT_FALSE(lzhpack::header(h).empty());
    h.path = std::string(231, 'a');
    EXPECT_TRUE(lzhpack::header(h).empty());
    // The directory has room of its own.
    h.path = std::string(400, 'd') + "\\" + std::string(200, 'a');
    EXPECT_FALSE(lzhpack::header(h).empty());
    h.level = 0;
    h.path = std::string(233, 'a');
    EXPECT_FALSE(lzhpack::header(h).empty());
    h.path = std::string(234, 'a');
    EXPECT_TRUE(lzhpack::header(h).empty());
}

}  // namespace
