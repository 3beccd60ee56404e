// Fuzz target: the decision how a ZIP member's stored name reads (UTF-8
// from the flag, an Info-ZIP Unicode Path or a Unix archiver, else
// Shift_JIS). The input is the made-by word, the flags, the name's
// length, the name and then its extra field. A name read as UTF-8 from
// the flag is the stored bytes; one from a Unicode Path is valid UTF-8;
// one from the bytes themselves is valid UTF-8 and, when the archive is
// not from Unix, no Shift_JIS text (an ASCII name is read as neither).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../src/formats/names.h"
#include "../src/text/cp932.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    ZipNameFields f;
    f.madeby = static_cast<uint16_t>(data[0] << 8 | data[1]);
    f.flags = static_cast<uint16_t>(data[2] << 8 | data[3]);
    std::size_t n = std::min<std::size_t>(data[4], size - 5);
    std::string name(reinterpret_cast<const char*>(data + 5), n);
    std::string extra(reinterpret_cast<const char*>(data + 5 + n), size - 5 - n);
    f.name = name.data();
    f.n = name.size();
    f.extra = reinterpret_cast<const unsigned char*>(extra.data());
    f.extralen = extra.size();
    std::string u8;
    bool utf8 = zipname_utf8(f, u8);
    if (!utf8) return 0;
    if (f.flags & ZIP_FLAG_UTF8) {
        if (u8 != name) std::abort();
        return 0;
    }
    for (std::size_t i = 0; i < u8.size();) {
        std::size_t len;
        utf8_next(u8.data(), u8.size(), i, len);
        if (!len) std::abort();
        i += len;
    }
    // Without an extra field the name is taken from its bytes: a DOS name
    // that reads as Shift_JIS is never taken for UTF-8.
    if (extra.empty() && (f.madeby >> 8) != ZIP_HOST_UNIX && sj_readable(name.data(), name.size())) std::abort();
    return 0;
}
