// File work on host paths: copying and moving trees, making directories,
// the desktop trash and removal for good. The file services (hostfiles.h)
// turn the program's DOS paths into host paths and call these; the
// program's hooks get DOS paths back through `dosname`.
//
// Nothing here overwrites unasked or leaves half a file: a file is written
// to an unnamed file (O_TMPFILE) or a hidden temporary name in its target's
// directory and linked or renamed into place once it is complete.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "../dos/dos.h"

namespace host {

class FileWork {
public:
    // `dosname` gives the DOS path of a host path, for the hooks.
    FileWork(dos::WorkHooks& h, dos::WorkCount& done, std::function<std::string(const std::string&)> dosname);

    // Copies or moves the name `from` to the path `to`; 0 when all of it
    // was done.
    int copy(const std::string& from, const std::string& to, bool move);
    // Removes a name for good, a directory with everything below it.
    int remove(const std::string& path);

private:
    dos::WorkHooks& h_;
    dos::WorkCount& done_;
    std::function<std::string(const std::string&)> dosname_;
    long long start_ms_ = 0;
    long long last_tick_ = 0;
    bool clone_ = true;   // the target may share blocks (FICLONE)
    bool kernel_ = true;  // the kernel copies between the two (copy_file_range)
    bool ok_ = true;
    bool no_tmpfile_ = false;  // the file system has no unnamed files (or no /proc to link them)
    // The first copy of a file with several hard links, by device and inode.
    std::map<std::pair<unsigned long, unsigned long>, std::string> links_;

    void node(const std::string& from, const std::string& to, bool move);
    // The copy (or the move across file systems) of one regular file, symbolic
    // link, directory tree or FIFO, once the target is settled.
    void filenode(const std::string& from, const std::string& to, const struct stat& st, bool overwrite, bool move);
    void linknode(const std::string& from, const std::string& to, const struct stat& st, bool overwrite, bool move);
    void dirnode(const std::string& from, const std::string& to, const struct stat& st, bool move);
    void fifonode(const std::string& from, const std::string& to, const struct stat& st, bool overwrite, bool move);
    // Writes a regular file's copy into place; false on failure (said).
    bool copyfile(const std::string& from, const std::string& to, const struct stat& st, bool overwrite,
                  bool sync);
    bool placefile(int fd, const std::string& tmp, const std::string& to, bool overwrite);
    // The complete name `tmp` put in the place of `to`, which it replaces;
    // false, `tmp` removed and the failure said, when it cannot be.
    bool settle(const std::string& tmp, const std::string& to);
    bool fail(const std::string& name, const std::string& why);
    bool fail_errno(const std::string& name, int err);
    // The progress hook; false once the work is to stop.
    bool tick();
    void removenode(const std::string& path);
};

// Files and bytes below a host path, the path itself included.
void count_tree(const std::string& path, dos::WorkCount& c);

// Makes a directory and the missing ones above it; 0, else the reason.
int make_dirs(const std::string& path, std::string& why);

// Moves a host path to the trash of the freedesktop.org rules: the home
// trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash) when the path
// is on its file system, else $topdir/.Trash/$uid or $topdir/.Trash-$uid
// of the path's own file system. The .trashinfo (Path, DeletionDate) is
// made first, exclusively, so that no two trashings take one name. 0, else
// the reason in `why`.
int trash_path(const std::string& path, std::string& why);

// The text of the Path key for a path: percent-encoded bytes, "/" kept.
std::string trash_escape(const std::string& path);

}  // namespace host
