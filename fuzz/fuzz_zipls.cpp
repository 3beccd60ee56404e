// Fuzz target: the ZIP lister (local headers, central directory, end record) over arbitrary bytes.
#include "lister_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcheck::check(zipls, data, size, false);
    return 0;
}
