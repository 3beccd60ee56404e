#include "filework.h"
#include "terminal.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {

namespace {

std::string parent_of(const std::string& p) {
    std::size_t i = p.find_last_of('/');
    if (i == std::string::npos) return ".";
    if (i == 0) return "/";
    return p.substr(0, i);
}

std::string base_of(const std::string& p) {
    std::size_t i = p.find_last_of('/');
    return i == std::string::npos ? p : p.substr(i + 1);
}

std::string join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// The names of a directory, "." and ".." left out; false when it cannot
// be read.
bool list_dir(const std::string& dir, std::vector<std::string>& names, int& err) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
        err = errno;
        return false;
    }
    while (struct dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        names.push_back(e->d_name);
    }
    closedir(d);
    return true;
}

int rename_noreplace(const char* a, const char* b) {
    if (syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE) == 0) return 0;
    if (errno != ENOSYS && errno != EINVAL) return -1;
    // A file system without the flag: a link fails on an existing name.
    struct stat st;
    if (lstat(a, &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(a, b) != 0) return -1;
        ::unlink(a);
        return 0;
    }
    if (lstat(b, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(a, b);
}

// A hidden name beside `to` that nothing has yet.
std::string temp_beside(const std::string& to) {
    static unsigned counter = 0;
    char tail[48];
    std::snprintf(tail, sizeof tail, ".vsk-%d-%u.part", static_cast<int>(getpid()), ++counter);
    std::string b = base_of(to);
    if (b.size() > 180) b.resize(180);  // room for the tail within NAME_MAX
    return join(parent_of(to), "." + b + tail);
}

void set_times(const std::string& path, const struct stat& st) {
    struct timespec ts[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

// The extended attributes of one open file given to another (the user's
// and, as root, the system's: ACLs among them), as far as the target's
// file system takes them.
void copy_xattrs(int from, int to) {
    ssize_t n = flistxattr(from, nullptr, 0);
    if (n <= 0) return;
    std::vector<char> names(static_cast<std::size_t>(n));
    n = flistxattr(from, names.data(), names.size());
    std::vector<char> value;
    for (ssize_t i = 0; i < n;) {
        const char* name = names.data() + i;
        i += static_cast<ssize_t>(std::strlen(name)) + 1;
        ssize_t v = fgetxattr(from, name, nullptr, 0);
        if (v < 0) continue;
        value.resize(static_cast<std::size_t>(v) + 1);
        v = fgetxattr(from, name, value.data(), value.size());
        if (v >= 0) (void)fsetxattr(to, name, value.data(), static_cast<std::size_t>(v), 0);
    }
}

bool stop_errno(int e) { return e == ENOSPC || e == EDQUOT || e == EROFS; }

}  // namespace

FileWork::FileWork(dos::WorkHooks& h, dos::WorkCount& done, std::function<std::string(const std::string&)> dosname)
    : h_(h), done_(done), dosname_(std::move(dosname)), start_ms_(term::now_ms()) {}

bool FileWork::tick() {
    if (h_.stopped) return false;
    // The program looks for ESC and draws at most every 20 ms: a tree of
    // small files is not slowed by a look at the keys for every one.
    long long now = term::now_ms();
    if (now - last_tick_ < 20) return true;
    last_tick_ = now;
    if (h_.progress && !h_.progress(done_, static_cast<uint64_t>(now - start_ms_))) h_.stopped = true;
    return !h_.stopped;
}

bool FileWork::settle(const std::string& tmp, const std::string& to) {
    if (::rename(tmp.c_str(), to.c_str()) == 0) return true;
    int e = errno;
    ::unlink(tmp.c_str());
    return fail_errno(to, e);
}

bool FileWork::fail(const std::string& name, const std::string& why) {
    ok_ = false;
    ++h_.failures;
    if (h_.failed && !h_.failed(dosname_(name), why)) h_.stopped = true;
    return false;
}

bool FileWork::fail_errno(const std::string& name, int err) {
    // A full disk or a read-only target fails every name after it too: said once.
    bool r = fail(name, std::strerror(err));
    if (stop_errno(err)) h_.stopped = true;
    return r;
}

int FileWork::copy(const std::string& from, const std::string& to, bool move) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) {
        fail_errno(from, errno);
        return 1;
    }
    if (S_ISDIR(st.st_mode)) {
        // Never into itself: the target's directory may not lie in the tree.
        char* a = realpath(from.c_str(), nullptr);
        char* b = realpath(parent_of(to).c_str(), nullptr);
        bool inside = false;
        if (a && b) {
            std::string sa = a, sb = b;
            inside = sb == sa || (sb.size() > sa.size() && sb.compare(0, sa.size(), sa) == 0 && sb[sa.size()] == '/') ||
                     sa == "/";
        }
        std::free(a);
        std::free(b);
        if (inside) {
            fail(from, "a directory cannot go into itself");
            return 1;
        }
    }
    node(from, to, move);
    tick();
    return ok_ && !h_.stopped ? 0 : 1;
}

void FileWork::node(const std::string& from, const std::string& to_in, bool move) {
    if (!tick()) return;
    std::string to = to_in;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) {
        fail_errno(from, errno);
        return;
    }
    bool overwrite = false;
    for (;;) {
        struct stat dt;
        if (lstat(to.c_str(), &dt) != 0) break;
        if (dt.st_dev == st.st_dev && dt.st_ino == st.st_ino) {
            fail(from, "it is the same file");
            return;
        }
        if (S_ISDIR(st.st_mode) && S_ISDIR(dt.st_mode)) {
            // Two directories: the tree goes into the one there, name by name.
            std::vector<std::string> names;
            int err = 0;
            if (!list_dir(from, names, err)) {
                fail_errno(from, err);
                return;
            }
            for (const std::string& n : names) {
                node(join(from, n), join(to, n), move);
                if (h_.stopped) return;
            }
            ++done_.files;
            if (move) ::rmdir(from.c_str());  // left when something in it stayed
            return;
        }
        std::string newname;
        dos::WorkAnswer a = h_.exists ? h_.exists(dosname_(to), S_ISDIR(dt.st_mode), newname) : dos::WORK_SKIP;
        if (a == dos::WORK_STOP) {
            h_.stopped = true;
            return;
        }
        if (a == dos::WORK_SKIP) {
            ++h_.skipped;
            return;
        }
        if (a == dos::WORK_RENAME) {
            if (newname.empty() || newname.find('/') != std::string::npos || newname == "." || newname == "..") {
                fail(from, "not a name: " + newname);
                return;
            }
            to = join(parent_of(to), newname);
            continue;  // the new name may be taken too
        }
        if (S_ISDIR(dt.st_mode) != S_ISDIR(st.st_mode)) {
            fail(to, S_ISDIR(dt.st_mode) ? "a directory is in the way of a file" : "a file is in the way of a directory");
            return;
        }
        overwrite = true;
        break;
    }

    if (move) {
        // Within one file system a move is a rename.
        int r = overwrite ? ::rename(from.c_str(), to.c_str()) : rename_noreplace(from.c_str(), to.c_str());
        if (r == 0) {
            dos::WorkCount c;
            count_tree(to, c);
            done_.files += c.files;
            done_.bytes += c.bytes;
            return;
        }
        if (errno != EXDEV) {
            fail_errno(from, errno);
            return;
        }
    }

    if (S_ISREG(st.st_mode)) {
        filenode(from, to, st, overwrite, move);
        return;
    }
    if (S_ISLNK(st.st_mode)) {
        linknode(from, to, st, overwrite, move);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        dirnode(from, to, st, move);
        return;
    }
    if (S_ISFIFO(st.st_mode)) {
        fifonode(from, to, st, overwrite, move);
        return;
    }
    fail(from, "a device or socket is not copied");
}

void FileWork::filenode(const std::string& from, const std::string& to, const struct stat& st, bool overwrite,
                        bool move) {
    // A file with other names: a link to its first copy, where that is
    // on the same file system.
    auto key = std::make_pair(static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino));
    if (st.st_nlink > 1) {
        auto it = links_.find(key);
        if (it != links_.end()) {
            std::string tmp = overwrite ? temp_beside(to) : to;
            if (::link(it->second.c_str(), tmp.c_str()) == 0) {
                if (overwrite && !settle(tmp, to)) return;
                ++done_.files;
                if (move) ::unlink(from.c_str());
                return;
            }
        }
    }
    if (!copyfile(from, to, st, overwrite, move)) return;
    if (st.st_nlink > 1) links_.emplace(key, to);
    ++done_.files;
    if (move && ::unlink(from.c_str()) != 0) fail_errno(from, errno);
    return;
}

void FileWork::linknode(const std::string& from, const std::string& to, const struct stat& st, bool overwrite,
                        bool move) {
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    ssize_t n = readlink(from.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) {
        fail_errno(from, errno);
        return;
    }
    std::string target(buf.data(), static_cast<std::size_t>(n));
    std::string tmp = overwrite ? temp_beside(to) : to;
    if (symlink(target.c_str(), tmp.c_str()) != 0) {
        fail_errno(to, errno);
        return;
    }
    if (geteuid() == 0) (void)lchown(tmp.c_str(), st.st_uid, st.st_gid);
    set_times(tmp, st);
    if (overwrite && !settle(tmp, to)) return;
    ++done_.files;
    if (move && ::unlink(from.c_str()) != 0) fail_errno(from, errno);
    return;
}

void FileWork::dirnode(const std::string& from, const std::string& to, const struct stat& st, bool move) {
    std::vector<std::string> names;
    int err = 0;
    if (!list_dir(from, names, err)) {
        fail_errno(from, err);
        return;
    }
    // Made private while it fills, given its mode and times when full.
    if (::mkdir(to.c_str(), 0700) != 0) {
        fail_errno(to, errno);
        return;
    }
    for (const std::string& n : names) {
        node(join(from, n), join(to, n), move);
        if (h_.stopped) break;
    }
    if (geteuid() == 0) (void)lchown(to.c_str(), st.st_uid, st.st_gid);
    int a = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int b = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (a >= 0 && b >= 0) copy_xattrs(a, b);
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
    ::chmod(to.c_str(), st.st_mode & 07777);
    set_times(to, st);
    ++done_.files;
    if (move && !h_.stopped) ::rmdir(from.c_str());  // left when something in it stayed
    return;
}

void FileWork::fifonode(const std::string& from, const std::string& to, const struct stat& st, bool overwrite,
                        bool move) {
    std::string tmp = overwrite ? temp_beside(to) : to;
    if (mkfifo(tmp.c_str(), st.st_mode & 07777) != 0) {
        fail_errno(to, errno);
        return;
    }
    set_times(tmp, st);
    if (overwrite && !settle(tmp, to)) return;
    ++done_.files;
    if (move) ::unlink(from.c_str());
    return;
}

bool FileWork::copyfile(const std::string& from, const std::string& to, const struct stat& st, bool overwrite,
                        bool sync) {
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return fail_errno(from, errno);
    const std::string dir = parent_of(to);
    std::string tmp;  // empty while the copy is an unnamed file
    int out = -1;
    if (!no_tmpfile_) {
        out = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (out < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            int e = errno;
            ::close(in);
            return fail_errno(to, e);
        }
        if (out < 0) no_tmpfile_ = true;
    }
    if (out < 0) {
        tmp = temp_beside(to);
        out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) {
            int e = errno;
            ::close(in);
            return fail_errno(to, e);
        }
    }
    auto drop = [&](int err, const std::string& name) {
        ::close(out);
        ::close(in);
        if (!tmp.empty()) ::unlink(tmp.c_str());
        if (err) return fail_errno(name, err);
        return false;
    };

    // The file system's own copy first (a reflink shares the blocks), then
    // the kernel's copy, then reads and writes.
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t copied = 0;
    const uint64_t base = done_.bytes;
    if (size > 0 && clone_ && ioctl(out, FICLONE, in) == 0) {
        copied = size;
        done_.bytes = base + size;
    } else {
        // A file system that shares no blocks is not asked again.
        if (size > 0 && clone_ && (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV || errno == EINVAL))
            clone_ = false;
        bool kernel = kernel_;
        const std::size_t CHUNK = 16u << 20;
        std::vector<char> buf;
        for (;;) {
            ssize_t n;
            if (kernel) {
                n = copy_file_range(in, nullptr, out, nullptr, CHUNK, 0);
                if (n < 0 && copied == 0 &&
                    (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)) {
                    kernel = kernel_ = false;
                    continue;
                }
                if (n < 0) return drop(errno, to);
            } else {
                if (buf.empty()) buf.resize(1u << 20);
                n = ::read(in, buf.data(), buf.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return drop(errno, from);
                }
                for (ssize_t off = 0; off < n;) {
                    ssize_t w = ::write(out, buf.data() + off, static_cast<std::size_t>(n - off));
                    if (w < 0) {
                        if (errno == EINTR) continue;
                        return drop(errno, to);
                    }
                    off += w;
                }
            }
            if (n == 0) break;
            copied += static_cast<uint64_t>(n);
            done_.bytes = base + copied;
            if (!tick()) return drop(0, to);
        }
    }
    // Checked before it counts: the copy holds every byte the file had.
    struct stat ot;
    if (fstat(out, &ot) != 0 || static_cast<uint64_t>(ot.st_size) != copied || copied < size) {
        done_.bytes = base;
        return drop(0, to) || fail(to, "the copy came out short");
    }
    if (geteuid() == 0) (void)fchown(out, st.st_uid, st.st_gid);
    copy_xattrs(in, out);
    fchmod(out, st.st_mode & 07777);
    struct timespec ts[2] = {st.st_atim, st.st_mtim};
    futimens(out, ts);
    // A move removes the original next: the copy is on the disk first.
    if (sync && fdatasync(out) != 0) return drop(errno, to);
    bool placed = placefile(out, tmp, to, overwrite);
    ::close(out);
    ::close(in);
    if (!placed) {
        done_.bytes = base;
        if (!tmp.empty()) ::unlink(tmp.c_str());
        if (no_tmpfile_ && tmp.empty()) return copyfile(from, to, st, overwrite, sync);  // once more, named
    }
    return placed;
}

bool FileWork::placefile(int fd, const std::string& tmp, const std::string& to, bool overwrite) {
    if (tmp.empty()) {
        // The unnamed file gets its name: a link, which never replaces one.
        std::string proc = "/proc/self/fd/" + std::to_string(fd);
        std::string name = overwrite ? temp_beside(to) : to;
        if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) return fail(to, "a file of that name came meanwhile");
            no_tmpfile_ = true;  // no /proc: named temporary files from now on
            return false;
        }
        if (overwrite && !settle(name, to)) return false;
        return true;
    }
    int r = overwrite ? ::rename(tmp.c_str(), to.c_str()) : rename_noreplace(tmp.c_str(), to.c_str());
    if (r != 0) {
        if (errno == EEXIST) return fail(to, "a file of that name came meanwhile");
        return fail_errno(to, errno);
    }
    return true;
}

int FileWork::remove(const std::string& path) {
    removenode(path);
    tick();
    return ok_ && !h_.stopped ? 0 : 1;
}

void FileWork::removenode(const std::string& path) {
    if (!tick()) return;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        fail_errno(path, errno);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        int err = 0;
        if (!list_dir(path, names, err)) {
            fail_errno(path, err);
            return;
        }
        for (const std::string& n : names) {
            removenode(join(path, n));
            if (h_.stopped) return;
        }
        if (::rmdir(path.c_str()) != 0) {
            fail_errno(path, errno);
            return;
        }
    } else {
        if (::unlink(path.c_str()) != 0) {
            fail_errno(path, errno);
            return;
        }
        if (S_ISREG(st.st_mode)) done_.bytes += static_cast<uint64_t>(st.st_size);
    }
    ++done_.files;
}

void count_tree(const std::string& path, dos::WorkCount& c) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    ++c.files;
    if (S_ISREG(st.st_mode)) c.bytes += static_cast<uint64_t>(st.st_size);
    if (!S_ISDIR(st.st_mode)) return;
    std::vector<std::string> names;
    int err = 0;
    if (!list_dir(path, names, err)) return;
    for (const std::string& n : names) count_tree(join(path, n), c);
}

int make_dirs(const std::string& path, std::string& why) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        why = S_ISDIR(st.st_mode) ? "the directory is there already" : "a file of that name is there";
        return 1;
    }
    std::string up = parent_of(path);
    if (up != path && lstat(up.c_str(), &st) != 0) {
        if (make_dirs(up, why) != 0) return 1;
    }
    if (::mkdir(path.c_str(), 0777) != 0) {
        why = std::strerror(errno);
        return 1;
    }
    return 0;
}

// The trash: the rules of the freedesktop.org Trash specification.
namespace {

bool is_private_dir(const std::string& p, bool make) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) {
        if (!make || ::mkdir(p.c_str(), 0700) != 0) return false;
        if (lstat(p.c_str(), &st) != 0) return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// The trash directory `t` with its files and info directories.
bool ready(const std::string& t, bool make) {
    return is_private_dir(t, make) && is_private_dir(t + "/files", true) && is_private_dir(t + "/info", true);
}

std::string data_home() {
    const char* x = std::getenv("XDG_DATA_HOME");
    if (x && x[0] == '/') return x;
    const char* h = std::getenv("HOME");
    if (h && h[0] == '/') return std::string(h) + "/.local/share";
    return std::string();
}

// The top of the file system a path lies on: the highest directory above
// it on the same device.
std::string top_of(const std::string& path, dev_t dev) {
    std::string top = parent_of(path);
    for (;;) {
        if (top == "/") return top;
        std::string up = parent_of(top);
        struct stat st;
        if (lstat(up.c_str(), &st) != 0 || st.st_dev != dev) return top;
        top = up;
    }
}

bool mkdirs_private(const std::string& p) {
    struct stat st;
    if (lstat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string up = parent_of(p);
    if (up != p && !mkdirs_private(up)) return false;
    return ::mkdir(p.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::string trash_escape(const std::string& path) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("/-_.~", c)) {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += HEX[c >> 4];
            r += HEX[c & 15];
        }
    }
    return r;
}

int trash_path(const std::string& path, std::string& why) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return 1;
    }
    std::string trash, key;
    const std::string home = data_home();
    struct stat hs;
    if (!home.empty()) {
        // The home trash, when the name is on the file system of the data home.
        std::string probe = home;
        while (lstat(probe.c_str(), &hs) != 0 && probe != "/") probe = parent_of(probe);
        if (lstat(probe.c_str(), &hs) == 0 && hs.st_dev == st.st_dev) {
            if (mkdirs_private(home) && ready(home + "/Trash", true)) {
                trash = home + "/Trash";
                key = path;
            }
        }
    }
    if (trash.empty()) {
        // The trash of the name's own file system: $topdir/.Trash/$uid when
        // the administrator made .Trash (a sticky directory, no link),
        // else $topdir/.Trash-$uid.
        std::string top = top_of(path, st.st_dev);
        std::string uid = std::to_string(getuid());
        struct stat ts;
        std::string shared = join(top, ".Trash");
        if (lstat(shared.c_str(), &ts) == 0 && S_ISDIR(ts.st_mode) && (ts.st_mode & S_ISVTX) &&
            ready(shared + "/" + uid, true)) {
            trash = shared + "/" + uid;
        } else if (ready(join(top, ".Trash-" + uid), true)) {
            trash = join(top, ".Trash-" + uid);
        } else {
            why = "no trash can be made on this file system";
            return 1;
        }
        key = top == "/" ? path.substr(1) : path.substr(top.size() + 1);
    }
    // A name free in both files and info: the .trashinfo is made first,
    // exclusively, and names its file.
    const std::string base = base_of(path);
    std::string name, info;
    int fd = -1;
    for (int n = 1; n < 100000 && fd < 0; ++n) {
        name = n == 1 ? base : base + "." + std::to_string(n);
        info = trash + "/info/" + name + ".trashinfo";
        fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST) {
                why = std::strerror(errno);
                return 1;
            }
            continue;
        }
        struct stat fs;
        if (lstat((trash + "/files/" + name).c_str(), &fs) == 0) {
            ::close(fd);
            fd = -1;
            ::unlink(info.c_str());
        }
    }
    if (fd < 0) {
        why = "no free name in the trash";
        return 1;
    }
    char date[32];
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string text = "[Trash Info]\nPath=" + trash_escape(key) + "\nDeletionDate=" + date + "\n";
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0) written = false;
    if (!written) {
        why = std::strerror(errno ? errno : EIO);
        ::unlink(info.c_str());
        return 1;
    }
    if (rename_noreplace(path.c_str(), (trash + "/files/" + name).c_str()) != 0) {
        why = std::strerror(errno);
        ::unlink(info.c_str());
        return 1;
    }
    return 0;
}

}  // namespace host
