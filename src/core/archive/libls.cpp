// The lister of the kinds the platform reads (tar, 7z, RAR, CAB, ISO 9660,
// cpio): the members come through the DOS services, in the archive's order,
// and enter the file table as the other listers' do.
#include <string>

#include "../../dos/dos.h"
#include "../filelist/files.h"
#include "../../formats/arcmember.h"
#include "archive.h"

int libls(uint32_t* filesnum, uint64_t* filessize, const char* path) {
    const uint32_t limit = tablelimit();
    std::size_t slot = 0;
    dos::ListResult r = dos::services->list_archive(path, limit, [&](const dos::ArcMember& m) {
        if (slot >= limit) return;
        // The text the list shows: the stored path, or its Shift_JIS form
        // when the stored bytes are not that.
        const std::string& text = m.text.empty() ? m.stored : m.text;
        std::string path(text);
        // A directory's path may end in "/": its name is the last part.
        bool isdir = m.attr & dos::ATTR_DIR;
        while (isdir && path.size() > 1 && path.back() == '/') path.pop_back();
        char dir[22] = "";
        getdir(path.c_str(), dir);
        const char* shown = nameinpath(path.c_str());
        FileEntry& e = tableslot(slot++);
        putmember(e, m.time, m.date, m.attr, isdir ? 0 : m.size, shown, dir, m.stored.data(), m.stored.size());
        // The text the list shows where it is not the stored bytes: a UTF-8
        // name's Shift_JIS form, a directory without its closing "/".
        if (path != m.stored) e.text = path;
        if (packmethods) packmethods->emplace_back();
        ++*filesnum;
        if (!isdir) *filessize += m.size;
    });
    return r == dos::LIST_FULL ? 1 : 0;
}
