// The DOS file, drive and directory services over host directories: a
// drive table maps drive letters to host directories (for users one drive,
// C:, whose root is "/"; tests give several drives on temporary
// directories). The Linux host and the simulated DOS both derive from it,
// so there is one implementation of the file services.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "../dos/dos.h"

namespace host {

class HostFiles : public dos::Services {
public:
    ~HostFiles() override;
    // Maps a drive letter ('A'..'Z') to a host directory. The first drive
    // mapped becomes current; its current directory is its root.
    void map_drive(char letter, const std::string& hostroot);
    // Makes the host directory `hostdir` current when it lies on a mapped
    // drive; false otherwise. `resolve` false takes the absolute path as it
    // stands, for a directory that no longer exists.
    bool set_current_host_dir(const std::string& hostdir, bool resolve = true);

    // A DOS path as a host path; false when it names no mapped drive. Each
    // component is resolved case-insensitively when the exact name does
    // not exist.
    bool to_host(const char* dospath, std::string& hostpath);
    // A host path in DOS form ("C:\home\user"); false when it lies on no
    // mapped drive.
    bool to_dos(const std::string& hostpath, std::string& dospath);
    // The host directory current on the current drive.
    std::string host_cwd();

    void select_drive(int drive) override;
    int current_drive() override;
    int change_dir(const char* path) override;
    int current_dir(int drive, std::string& out) override;
    int find_first(const char* pattern, uint8_t mask, dos::FindRec& rec) override;
    int find_next(dos::FindRec& rec) override;
    void lazy_search(bool on) override { lazy_ = on; }
    int stat_name(const char* path, dos::FindRec& rec) override;
    int unix_facts(const char* path, dos::UnixFacts& f) override;
    int rename(const char* from, const char* to) override;
    int remove(const char* path) override;
    bool dir_writable(const char* dir) override;
    bool can_run(const char* path) override;
    bool runs_programs(const char* dir) override;
    int open(const char* path, dos::OpenMode mode) override;
    long read(int handle, void* buf, std::size_t n) override;
    long read_at(int handle, void* buf, std::size_t n, uint64_t offset) override;
    long write(int handle, const void* buf, std::size_t n) override;
    long seek(int handle, long offset, dos::SeekFrom from) override;
    void close(int handle) override;
    std::string tempname(const char* dir) override;
    int copy_entry(const char* from, const char* to, bool move, dos::WorkHooks& h, dos::WorkCount& done) override;
    void tree_count(const char* path, dos::WorkCount& c) override;
    int make_dir(const char* path, std::string& why) override;
    int trash(const char* path, std::string& why) override;
    int remove_tree(const char* path, dos::WorkHooks& h, dos::WorkCount& done) override;
    // A DOS path of a name that may not exist yet: the directories above
    // it resolved as to_host() does, the last part taken exactly as typed.
    bool to_host_new(const char* dospath, std::string& hostpath);

    // The archives of the kinds libarchive reads, listed by the lister
    // program (the UNPACK adapter) in a process of its own, so that the
    // program that lists them links no archive library; with no lister set
    // none is read (LIST_NONE, as on DOS).
    void set_lister(const std::string& program) { lister_ = program; }
    dos::ListResult list_archive(const char* path, uint32_t limit,
                                 const std::function<void(const dos::ArcMember&)>& take) override;
    bool reads_archives() override { return !lister_.empty(); }

private:
    std::string lister_;
    struct Drive {
        std::string root;                // host directory, no trailing "/"
        std::vector<std::string> cwd;    // components of the current directory, host names
    };
    std::map<char, Drive> drives_;
    char current_ = 0;
    bool lazy_ = false;
    // stat_name's descriptor of the directory it last looked in.
    std::string statdir_;
    int statfd_ = -1;
    // A descriptor of the current directory (statdir_, statfd_), -1 when
    // it cannot be opened.
    int cwd_fd();
    // The facts of the names asked for since the last directory search,
    // and the names of user and group numbers.
    std::map<std::string, dos::UnixFacts> facts_;
    std::map<unsigned, std::string> users_, groups_;

    // Splits a DOS path into its drive and host components (".." and "."
    // applied); false when the drive is not mapped.
    bool split(const char* dospath, char& letter, std::vector<std::string>& comps);
    std::string join(const Drive& d, const std::vector<std::string>& comps) const;
};

// DOS-like matching of a Shift_JIS name against a pattern: ASCII case
// ignored, "*" any run of characters, "?" one character; "*.*" and "*"
// match every name.
bool dos_match(const std::string& pattern, const std::string& name);

// DOS packed date and time of a host time (local time, clamped to the
// years 1980-2107).
void dos_datetime(long long t, uint16_t& date, uint16_t& time);

}  // namespace host
