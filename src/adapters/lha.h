// What LHA's reading, extracting and packing share (internal to the LHA
// adapter): the walk of an archive through liblhasa, the archive written
// anew from pieces of files, and one member decoded.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <lhasa.h>
}

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../formats/bytesrc.h"
#include "../formats/lzhwalk.h"
#include "common.h"

namespace adapt {
namespace lha {

// One member as the walk meets it.
struct Member {
    uint64_t start = 0, end = 0;  // its header and data in the file
    std::string whole;            // the stored path, Shift_JIS, "\\" separated
    const LHAFileHeader* h = nullptr;
    bool isdir() const { return std::strcmp(h->compress_method, LHA_COMPRESS_TYPE_DIR) == 0; }
};

struct Piece {
    std::string file;  // where the bytes are
    uint64_t from = 0, to = 0;
};

// The archive's bytes for the header walk, read through a window that
// follows it (a header is asked for in a few small pieces).
class FdSource : public WindowSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    uint64_t size() override {
        struct stat st;
        return fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    }

protected:
    std::size_t rawread(uint64_t off, void* buf, std::size_t n) override {
        std::size_t done = 0;
        while (done < n) {
            ssize_t r = pread(fd_, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(off + done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            done += static_cast<std::size_t>(r);
        }
        return done;
    }

private:
    int fd_;
};

// Walks the archive; f(member, reader) for each, until it returns false.
// False when the file cannot be opened (said).
bool walk(const std::string& path, const std::function<bool(Member&, LHAReader*)>& f);

// Writes the pieces to `dest` (a new file), the new form of `archive`;
// false (said, naming the archive or the file that could not be read) on
// failure.
bool writepieces(const std::vector<Piece>& pieces, const std::string& dest, mode_t mode, const std::string& archive);

uint64_t filesize(const std::string& path);

// Decodes one member into fd: its whole original bytes checked against
// the header's size and CRC, never more written than the header says.
// The reason when it fails, empty when it is whole. `written`: the file's
// name, for a write that fails.
std::string decode(int archfd, const LzhHeader& h, int fd, const std::string& written);

// LHA a, u and m: packs the files named (or, with -r2, the tree) into the
// archive, by the switch letters given. `lharc` (-o): level-0 headers.
// `storeas`: the store-back of one edited file under a member's stored
// path (see takestoreas), or null.
int pack(char cmd, const std::string& archivearg, const std::string& switches, bool lharc,
         const std::vector<Name>& names, const std::string* storeas);

}  // namespace lha
}  // namespace adapt
