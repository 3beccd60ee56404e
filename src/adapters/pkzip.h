// What PKUNZIP's and PKZIP's reading and storing share (internal to the
// ZIP adapter): the central directory's records, the members as libarchive
// reads them beside their records, and a store's switches.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../formats/names.h"
#include "common.h"
#include "libarch.h"
#include "zipwrite.h"

namespace adapt {
namespace pkzip {

// ---- The central directory ----

struct Record {
    std::string raw;   // the stored name's bytes
    std::string name;  // the name as host text (UTF-8), see readname
    bool unreadable = false;  // neither Shift_JIS nor UTF-8: `name` is `raw`
    uint64_t size = 0, packed = 0, offset = 0;  // Zip64 values where the record has them
    uint16_t time = 0, date = 0, method = 0;
    uint16_t madeby = 0, flags = 0;
    uint32_t external = 0;
    bool known = true;  // the sizes come from a central directory record
    std::string cd;     // the whole central record, for a rewrite
};

// The records of the central directory, found through the end record:
// the file's tail is read, then the directory itself. `layout`, when
// given, gets where the members and the directory lie; `shift`, where the
// offsets the records hold lie in the file.
bool central(const std::string& path, std::vector<Record>& out, ZipLayout* layout = nullptr,
             int64_t* shift = nullptr);

// The name a member's stored bytes read as: UTF-8 or Shift_JIS as the
// name rules decide (formats/names.h); a name that reads as neither keeps
// its stored bytes, so that the member is still written (and those bytes
// come back when the file is listed).
void readname(Record& r, const ZipNameFields& f);

// True when two members' local headers and data share bytes: the form
// of the known ZIP bombs, whose many members inflate one piece of data.
bool overlapping(const std::string& path, const std::vector<Record>& recs, int64_t shift);

// A response-file line is the member's stored bytes (or, from elsewhere,
// its name in Shift_JIS); a command-line name is its host name.
bool matches(const Wanted& w, const Record& r);

// ---- Reading with libarchive ----

// The members as libarchive reads them, each with its central directory
// record. libarchive gives a name without the UTF-8 flag as its stored
// bytes (no header charset is set) and a flagged one when it is valid
// UTF-8; it visits the members in the order of their local headers, which
// finds the record of a member whose name it cannot give.
class Members {
public:
    explicit Members(const std::string& path) : path_(path) {
        central(path, recs_, nullptr, &shift_);
        for (const Record& r : recs_) order_.push_back(&r);
        std::stable_sort(order_.begin(), order_.end(),
                         [](const Record* x, const Record* y) { return x->offset < y->offset; });
        used_.assign(order_.size(), false);
        a_ = archive_read_new();
        archive_read_support_format_zip(a_);
        if (archive_read_open_filename(a_, path.c_str(), 1 << 16) != ARCHIVE_OK) {
            say("cannot open " + shown(path) + ": " + errtext(a_));
            archive_read_free(a_);
            a_ = nullptr;
        }
    }
    ~Members() {
        if (a_) archive_read_free(a_);
    }
    Members(const Members&) = delete;
    Members& operator=(const Members&) = delete;
    bool ok() const { return a_ != nullptr; }
    // True when members share bytes (see overlapping).
    bool overlaps() const { return overlapping(path_, recs_, shift_); }
    struct archive* reader() const { return a_; }

    // The next member: 1, with its entry and record; 0 at the end; -1 when
    // the archive cannot be read on (said).
    int next(struct archive_entry*& e, const Record*& rec) {
        int r = archive_read_next_header(a_, &e);
        if (r == ARCHIVE_EOF) return 0;
        if (r < ARCHIVE_WARN) {
            say(shown(path_) + ": " + errtext(a_));
            return -1;
        }
        const char* p = archive_entry_pathname(e);
        rec = p ? byname(p) : byorder();
        if (!rec) {
            // No record of it (the central directory unreadable here): the
            // name is read from what libarchive gives, without the fields.
            own_ = Record();
            own_.raw = p ? p : "";
            ZipNameFields f;
            f.name = own_.raw.data();
            f.n = own_.raw.size();
            readname(own_, f);
            own_.known = false;
            own_.madeby = 0;
            rec = &own_;
        }
        return 1;
    }

private:
    // The first record not yet taken with these stored bytes, from the
    // one after the last taken on; else one whose name reads so (libarchive
    // names a member by its Info-ZIP Unicode Path where it has one).
    const Record* byname(const std::string& raw) {
        for (std::size_t k = 0; k < order_.size(); ++k) {
            std::size_t i = (cursor_ + k) % order_.size();
            if (!used_[i] && order_[i]->raw == raw) return take(i);
        }
        for (std::size_t k = 0; k < order_.size(); ++k) {
            std::size_t i = (cursor_ + k) % order_.size();
            if (!used_[i] && order_[i]->name == raw) return take(i);
        }
        return nullptr;
    }
    // The next record not yet taken, one whose name libarchive cannot
    // give (not UTF-8, or empty) first.
    const Record* byorder() {
        for (std::size_t i = cursor_; i < order_.size(); ++i)
            if (!used_[i] && (order_[i]->raw.empty() || !validutf8(order_[i]->raw))) return take(i);
        for (std::size_t i = cursor_; i < order_.size(); ++i)
            if (!used_[i]) return take(i);
        return nullptr;
    }
    const Record* take(std::size_t i) {
        used_[i] = true;
        cursor_ = i + 1;
        return order_[i];
    }

    std::string path_;
    std::vector<Record> recs_;
    std::vector<const Record*> order_;
    std::vector<bool> used_;
    std::size_t cursor_ = 0;
    int64_t shift_ = 0;
    Record own_;
    struct archive* a_ = nullptr;
};

// ---- Storing ----

// What a PKZIP command line asks of a store: which files go in, how their
// names are stored, and whether they are moved.
struct StoreOpts {
    enum Which { ADD, UPDATE, FRESHEN } which = ADD;  // -a every file; -u new or newer; -f newer members only
    bool move = false;     // -m: the files stored are removed
    bool recurse = false;  // -r: into directories; no names: the current directory's tree
    bool paths = false;    // -p: the relative paths stored, not only the names
    bool stored = false;   // -e0: without compression
};

// PKZIP -a, -u, -f and -m: the files named (a directory's tree with -r)
// stored into the archive. `storeas`: the store-back of one edited file
// under a member's stored path (see takestoreas), or null.
int store(const std::string& archivearg, const std::vector<Name>& names, const StoreOpts& o,
          const std::string* storeas = nullptr);

}  // namespace pkzip
}  // namespace adapt
