// The archive kinds: one row each, and everything the program does
// differently for a kind is a column of its row: the numbers the screens
// and settings keep, the name on the bottom line, how a file is found to be
// one (extensions, first bytes), its lister, and the archiver command lines
// that list, extract, delete, take out one member, store one back and pack.
//
// Code elsewhere looks a kind up here (by its archiver kind or its archive
// kind) and reads the columns; it never tests a kind number. A new kind is
// a new row (and its lister); a kind that is known but read by nothing here
// is a row with a signature and no lister, so that the program can say what
// the file is.
//
// The table is constant data: it holds no state of the program's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "bytesrc.h"
#include "detect.h"
#include "member.h"

// The tool name table: each entry is a command word ending in one blank.
extern const char TOOL_LHA[];
extern const char TOOL_PKUNPAK[];
extern const char TOOL_PAK[];
extern const char TOOL_PKZIP[];
extern const char TOOL_PKUNZIP[];
extern const char TOOL_VIEWER[];
// The extractor and lister of the kinds the platform reads (tar, 7z, ...).
extern const char TOOL_UNPACK[];

// An archiver command line: the tool name table entry and its arguments,
// each a fixed word or a place (PLACE and a letter: 'A' the archive's
// name, 'O' the output directory typed, 'N' "@" and the response file),
// null after the last.
constexpr char PLACE = '\x01';
#define AT_ARCHIVE "\x01" "A"
#define AT_OUTDIR "\x01" "O"
#define AT_NAMES "\x01" "N"
struct ArcLine {
    const char* tool;  // null: the kind has no such command
    const char* args[6];
};

// One member out, or one file stored back: the tool and the words that
// come before the archive's name.
struct MemberLine {
    const char* tool;  // null: the kind has no such command
    const char* words[2];
};

// How the pack keys (A, U, M, T, B, Z) build their command line.
enum PackForm : uint8_t {
    PACK_NONE,   // nothing packs into this kind
    PACK_LHA,    // LHA's command letters and switches
    PACK_PKZIP,  // PKZIP's switches for the same jobs
    PACK_PAK,    // PAK's command letters; no directories, no storing
};

// What the first bytes of a file say about one kind.
enum SigResult : uint8_t { SIG_NO, SIG_YES, SIG_NOTARCHIVE };
// The first bytes of a compressed stream: gzip, bzip2, xz, zstd, lzip,
// lzma, compress, lz4.
bool compressed_magic(const unsigned char* b, std::size_t got);

struct Probe {
    const unsigned char* bytes;  // the first bytes of the file
    std::size_t got;             // how many there are
    const ReadAt& read;          // more of the file
    // Whether the platform finds an archive in the file (a compressed
    // stream holding a tar); only the content test offers it.
    const std::function<bool()>* holds_archive;
};

// A lister of the formats (listers.h): true when the sink's room() ended
// the listing. `sizes64` as there.
typedef bool (*MemberLister)(ByteSource& src, MemberSink& sink, bool sizes64);

struct ArcKind {
    int archiver;  // the archiver kind (Settings.archiver), -1 for a kind nothing here reads
    int arctype;   // the archive kind detection gives, 0 when only the user chooses it
    const char* name;       // the archiver name on the bottom line and in messages
    char optletter;         // the letter after the A option that chooses it, 0 none
    bool cycled;            // in the cycle of the archiver key
    bool readonly;          // read through the platform: listed and extracted only
    // Extensions (".LZH"; ".TAR.GZ" for a double one), null after the last;
    // a read-only kind's only where the platform reads archives.
    const char* const* exts;
    // By the content (first bytes, or the headers they lead to), where the
    // platform reads archives; null: never.
    SigResult (*signature)(const Probe& p);
    // How its members are listed: by a lister here, or through the
    // platform (a read-only kind); neither: nothing to browse.
    MemberLister lister;
    bool platform;
    ArcLine list, extract_e, extract_x, del;
    MemberLine get;    // one member into the work directory
    MemberLine store;  // a work file back into the archive
    bool storepath;    // the member's stored path goes with it (-as=)
    PackForm pack;
    bool packneedsmore;  // packs only where the platform has more commands
    const char* packopt;  // LHA's option word before the switches
    bool viewer;          // the viewer (M key) shows the archive
};

// The rows, in the order the content signatures are tried.
extern const ArcKind ARCKINDS[];
extern const std::size_t ARCKINDCOUNT;

// Whether the kind's members can be listed.
inline bool listable(const ArcKind& k) { return k.lister || k.platform; }

// The row of an archiver kind, or of an archive kind; null for none.
const ArcKind* kindof(int archiver);
const ArcKind* kindbytype(int arctype);
// The archive kind whose archiver writes a single compressed file (one
// that holds no archive) decompressed, as it writes its members: the
// platform's tar reader.
int compressedfilekind();
// The archiver kind the archiver key chooses after `archiver`.
int nextarchiver(int archiver);
// The archiver kind that the A option letter `letter` (upper case)
// chooses, or -1.
int archiverbyletter(uint8_t letter);
