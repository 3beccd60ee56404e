// The names of the methods of packing, as the batch lister writes them.
#include "member.h"

const char* zip_method_name(unsigned method) {
    switch (method) {
    case 0: return "store";
    case 1: return "shrink";
    case 2: case 3: case 4: case 5: return "reduce";
    case 6: return "implode";
    case 8: return "deflate";
    case 9: return "deflate64";
    case 12: return "bzip2";
    case 14: return "lzma";
    case 93: return "zstd";
    case 95: return "xz";
    case 98: return "ppmd";
    case 99: return "aes";
    default: return "";
    }
}

const char* arc_method_name(unsigned method) {
    switch (method) {
    case 1: case 2: return "store";
    case 3: return "pack";
    case 4: return "squeeze";
    case 5: case 6: case 7: case 8: return "crunch";
    case 9: return "squash";
    case 10: return "crush";
    case 11: return "distill";
    default: return "";
    }
}
