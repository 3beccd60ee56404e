// The private work directories of one process. The copies Velsko makes of
// archive members (to view, run or edit them, or to browse an archive
// inside an archive) never go beside the user's files: they go into a
// directory of the process's own, "vsk-PID-XXXXXX" (mode 0700, made with
// mkdtemp) under TMP, else TMPDIR, else /tmp, made when the first copy is
// needed and holding one fresh directory per operation. It is removed on
// the way out; sweep() at the next start removes what a process killed
// outright left behind.
#pragma once

#include <string>

namespace host {

class WorkSpaces {
public:
    WorkSpaces() = default;
    ~WorkSpaces() { remove_all(); }
    WorkSpaces(const WorkSpaces&) = delete;
    WorkSpaces& operator=(const WorkSpaces&) = delete;

    // A new, empty directory for one operation, as a host path ending in
    // "/"; "" when none can be made, with a line saying why in `why`.
    std::string make(std::string& why);
    // Removes a directory that make() gave, with everything in it; a path
    // that is not one of them is left alone.
    void drop(const std::string& dir);
    // Removes the process's whole private directory.
    void remove_all();
    // The process's private directory, "" until the first make().
    const std::string& root() const { return root_; }

    // The directory the private directories are made in: TMP, else
    // TMPDIR, else /tmp; a relative TMP is taken from the current
    // directory.
    static std::string parent();
    // Removes the private directories in `parent` that processes of this
    // user left behind when they were killed: named "vsk-PID-XXXXXX", a
    // directory (not a symbolic link) owned by this user, whose process
    // is gone (or is a later process that took its number). The number
    // removed.
    static int sweep(const std::string& parent);

private:
    std::string root_;  // with its closing "/"
    unsigned next_ = 0;
};

// Removes a directory and everything in it, never following a symbolic
// link out of it; true when it is gone.
bool remove_tree(const std::string& path);

}  // namespace host
