// Changing an archive: the files named for storing, their staging, and the
// working copy that replaces the archive only when whole.
#include "change.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "../host/sjconv.h"
#include "common.h"

namespace adapt {

namespace {

// The private directory of the working copy, removed on every way out.
std::string g_workdir;

}  // namespace

std::string storable(const Name& n, struct stat& st) {
    std::string file = n.host();
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) fail(shown(file) + ": no such file: nothing stored");
    return file;
}

bool stage(const std::string& from, const std::string& to, const struct stat& st) {
    for (std::size_t k = to.find('/', 1); k != std::string::npos; k = to.find('/', k + 1))
        mkdir(to.substr(0, k).c_str(), 0700);
    return ::link(from.c_str(), to.c_str()) == 0 || copyfile(from, to, st.st_mode & 0777, &st);
}

std::string sjisname(const std::string& file, const std::string& base) {
    std::string raw = host::utf8_to_sjis(base, false);
    if (host::sjis_to_utf8(raw) != base || !validutf8(base))
        fail(shown(file) + ": Shift_JIS cannot hold this name: nothing stored");
    return raw;
}

void removetree(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string p = dir + "/" + n;
            struct stat st;
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) removetree(p);
            else unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

WorkCopy::WorkCopy(const std::string& archive, const std::string& copyname, bool copy) {
    archive_ = absolute(archive);
    // An archive reached through a symbolic link is replaced where it lies.
    char real[PATH_MAX];
    struct stat st;
    if (lstat(archive_.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(archive_.c_str(), real))
        archive_ = real;
    std::string tmpl = dirname_of(archive_) + "/.vsk-work-XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back(0);
    if (!mkdtemp(t.data())) fail("cannot write beside " + shown(archive_) + ": " + std::strerror(errno));
    dir_ = t.data();
    g_workdir = dir_;
    copy_ = dir_ + "/" + copyname;
    if (stat(archive_.c_str(), &st) == 0) {
        mode_ = st.st_mode & 07777;
        if (!copy) return;
        if (!copyfile(archive_, copy_, mode_)) fail("cannot copy " + shown(archive_) + ": " + std::strerror(errno));
    }
}

WorkCopy::~WorkCopy() {
    if (!dir_.empty()) removetree(dir_);
    if (g_workdir == dir_) g_workdir.clear();
}

bool WorkCopy::commit() {
    if (::rename(copy_.c_str(), archive_.c_str()) != 0) {
        say("cannot replace " + shown(archive_) + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

void dropworkcopy() {
    if (!g_workdir.empty()) removetree(g_workdir);
    g_workdir.clear();
}

}  // namespace adapt
