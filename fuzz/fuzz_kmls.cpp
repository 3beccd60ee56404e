// Fuzz target: the LZH lister (levels 0 to 2, self-extracting executables) over arbitrary bytes.
#include "lister_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcheck::check(kmls, data, size);
    return 0;
}
