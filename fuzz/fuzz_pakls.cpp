// Fuzz target: the ARC/PAK lister over arbitrary bytes.
#include "lister_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcheck::check(pakls, data, size);
    return 0;
}
