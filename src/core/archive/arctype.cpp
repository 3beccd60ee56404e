// The program's archive kinds, looked up in the table of kinds: which
// archiver each is packed with, which are read-only, their names.
#include "archive.h"

#include <string>

#include "../../formats/kinds.h"

#include "../../text/sjis.h"

bool readonlykind(int archiver) {
    const ArcKind* k = kindof(archiver);
    return k && k->readonly;
}

const char* kindname(int archiver) {
    const ArcKind* k = kindof(archiver);
    return k ? k->name : "";
}

int packkind_by_name(const char* path) {
    // The names a new archive goes by beyond the extensions the kinds are
    // found by: each stands for the extension of its kind.
    static const char* const aliases[][2] = {{".LHA", ".LZH"}, {".JAR", ".ZIP"}, {".PAK", ".ARC"}};
    std::string name = nameinpath(path);
    const char* dot = sj_strrpbrk(name.c_str(), ".");
    if (!dot) return -1;
    for (const auto& a : aliases)
        if (sj_sameupper(dot, a[0])) name = a[1];
    const ArcKind* k = kindbytype(kind_by_ext(name.c_str(), false));
    return k && k->pack != PACK_NONE ? k->archiver : -1;
}

int archiver_for_arctype(int arctype) {
    const ArcKind* k = kindbytype(arctype);
    return k ? k->archiver : 0;
}
