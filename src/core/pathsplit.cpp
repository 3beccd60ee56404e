// Splitting a stored path into its directory and file-name parts.
#include <cstring>

#include "files.h"
#include "sjis.h"

const char* nameinpath(const char* path) {
    // Most names hold none of the separator bytes at all, and then no
    // separator either. Where one of them is there, the walk character by
    // character decides: the second byte of a double-byte character may be
    // 0x5C and is never a separator.
    if (!std::strpbrk(path, "\\:/")) return path;
    const char* p = sj_strrpbrk(path, "\\:/");
    return p ? p + 1 : path;
}

void getdir(const char* path, char* buf) {
    // Byte-wise from the end, as the listers have always cut `dir`.
    std::size_t n = std::strlen(path);
    while (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/') --n;
    if (n == 0) return;
    if (n > 20) n = 20;
    std::memcpy(buf, path, n);
    buf[n] = 0;
}
