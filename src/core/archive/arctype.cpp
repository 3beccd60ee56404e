// The program's archive kinds, looked up in the table of kinds: which
// archiver each is packed with, which are read-only, their names.
#include "archive.h"
#include "../../formats/kinds.h"

bool readonlykind(int archiver) {
    const ArcKind* k = kindof(archiver);
    return k && k->readonly;
}

const char* kindname(int archiver) {
    const ArcKind* k = kindof(archiver);
    return k ? k->name : "";
}

int archiver_for_arctype(int arctype) {
    const ArcKind* k = kindbytype(arctype);
    return k ? k->archiver : 0;
}
