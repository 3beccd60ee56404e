// Fuzz target: the LZH compressors. Whatever the bytes, and however they
// are fed, liblhasa's decoder gives them back exactly. The first byte
// picks the method and the size of the pieces the encoder is given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lhasa.h>
}

#include "../src/formats/lzhpack.h"

namespace {

struct Mem {
    const std::vector<unsigned char>* s;
    std::size_t at;
};

size_t readmem(void* buf, size_t n, void* user) {
    Mem* m = static_cast<Mem*>(user);
    std::size_t k = std::min(n, m->s->size() - m->at);
    std::memcpy(buf, m->s->data() + m->at, k);
    m->at += k;
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    lzhpack::Method m = data[0] % 3 == 0 ? lzhpack::Method::lh5 : data[0] % 3 == 1 ? lzhpack::Method::lh6 : lzhpack::Method::lh7;
    std::size_t piece = 1 + (data[0] >> 2) * 97;
    const unsigned char* p = data + 1;
    std::size_t n = size - 1;
    lzhpack::Encoder e(m);
    std::vector<unsigned char> out;
    for (std::size_t at = 0; at < n; at += piece) e.put(p + at, std::min(piece, n - at), out);
    e.finish(out);
    std::string name = lzhpack::method_name(m);
    Mem mem{&out, 0};
    LHADecoder* d = lha_decoder_new(lha_decoder_for_name(&name[0]), readmem, &mem, n);
    if (!d) std::abort();
    std::vector<unsigned char> got, buf(1 << 16);
    while (std::size_t k = lha_decoder_read(d, buf.data(), buf.size())) got.insert(got.end(), buf.begin(), buf.begin() + k);
    lha_decoder_free(d);
    if (got.size() != n || (n && std::memcmp(got.data(), p, n) != 0)) std::abort();
    return 0;
}
