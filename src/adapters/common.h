// What every archiver adapter shares: its one-line messages, running a
// tool with an argument vector, the names arguments and response files,
// member paths made safe, and the careful writing of extracted files.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace adapt {

// The DOS word this program was started as (LHA, PKUNZIP, ...): every
// message begins with it.
extern std::string tool;

// The command line the caller echoes has no line end after it: the first
// line this program writes to a terminal begins with one, so that its
// output starts on a line of its own. Called before each write to `fd`
// (a no-op once that line end is written, and for a file or a pipe).
void linestart(int fd);
// printf to standard output, through linestart.
void print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// One line on standard error: "TOOL: what".
void say(const std::string& what);
// The same, then exit status 1.
[[noreturn]] void fail(const std::string& what);

// A name for a message: control bytes as \xNN, so it stays on one line.
std::string shown(const std::string& s);

// The pieces of `s` between any of the bytes of `seps`, empty pieces
// kept (ASCII separators: no Shift_JIS trail byte is below 0x40).
std::vector<std::string> splitat(const std::string& s, const char* seps);

// The directory this program lies in (where the other DOS names are).
std::string selfdir();

// The host path of a tool found along PATH (absolute entries only, never
// this program's own directory); empty when there is none.
std::string findtool(const std::string& name);
// Runs a tool and waits for it: argv[0] is the tool's path. `cwd` empty:
// here. `extraenv`: NAME=value entries added to the environment. Output
// to `outfd` when it is not -1 (standard output otherwise). The exit
// status, or -1 when it could not start or was ended by a signal.
// `infd`, when not -1, is its standard input.
int runtool(const std::vector<std::string>& argv, const std::string& cwd = "",
            const std::vector<std::string>& extraenv = {}, int outfd = -1, int infd = -1);

// runtool with its output (and, when `noinput`, its input) on /dev/null.
int runquiet(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& extraenv,
             bool noinput = false);

// Removes a directory and everything in it.
void removetree(const std::string& dir);

// Everything read from a file; false when it cannot be read.
bool readfile(const std::string& path, std::string& out);
// Copies a file's bytes to `to`, made anew (never an existing file) with
// `mode`, with the times of `times` when given; false on failure.
bool copyfile(const std::string& from, const std::string& to, mode_t mode, const struct stat* times = nullptr);
// The CRC-16 of a file's bytes, and its size; false when it cannot be read.
bool filecrc16(const std::string& path, uint16_t& crc, uint64_t& size);
// The same for the bytes read from `fd` to its end.
bool fdcrc16(int fd, uint16_t& crc, uint64_t& size);

// The lines of a response file: CR LF (or LF) ended, empty lines dropped.
// A response file that cannot be read fails the command.
std::vector<std::string> readresp(const std::string& path);

// One name from the command line or a response file. Response-file lines
// are the archive's (or the host's) Shift_JIS bytes; command-line names
// are host text (UTF-8).
struct Name {
    std::string text;
    bool fromresp = false;
    // The name as host text (a response-file line converted from Shift_JIS).
    std::string host() const;
};
// The names of arguments argv[from..]: "@file" is a response file, " " and
// "" name nothing.
std::vector<Name> namesof(char** argv, int from, int argc);

// The host file a name given for storing names, and its status: a
// regular file, or the command fails ("nothing stored").
std::string storable(const Name& n, struct stat& st);
// Puts a file named for storing at `to` in a staging directory (the
// directories on the way made): a hard link, else a copy with its time.
bool stage(const std::string& from, const std::string& to, const struct stat& st);
// The Shift_JIS bytes a file named for storing goes in under: `base`,
// its name without the directory. The command fails ("nothing stored")
// when Shift_JIS cannot hold it.
std::string sjisname(const std::string& file, const std::string& base);

// Switch letters of a DOS switch group ("-r2p1", "/m /s"): the level of a
// letter, or -1 when it is not there ('+' counts as 1, '-' as 0).
int switchlevel(const std::string& group, char letter);

// A member's stored path split into the parts to write below the output
// directory: "", "." and ".." parts and a root or drive are dropped, and
// `dropped` says so. Shift_JIS-aware when `sjis` (a trail byte 0x5C is no
// separator); both "\\" and "/" separate.
std::vector<std::string> safeparts(const std::string& path, bool sjis, bool& dropped);

// DOS packed date and time as seconds since the epoch, local time.
time_t dostime(uint16_t date, uint16_t time);
// A time as a listing shows it: "YYYY-MM-DD hh:mm", local time.
std::string listtime(time_t t);

// An argument that names an output directory: it ends in "/", "\\" or ":".
bool isoutdir(const std::string& a);

// What to do when a file to be written exists already.
enum class Exists { Ask, Overwrite, Newer };
// PKUNPAK's and PKUNZIP's switch letters: "n" newer files only, "o"
// overwrite, else ask.
Exists policyof(const std::string& opts);

// The output directory and the writing of extracted files into it.
class Output {
public:
    // Opens the directory (made, with its parents, when missing); fails
    // the command when it cannot be had.
    Output(const std::string& dir, Exists policy);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Begins a file at the parts below the output directory, with the
    // member's time: a descriptor to write its bytes to, or -1 when it is
    // skipped (the reason said unless `quietskip`). Directories on the way
    // are made; none of them, nor the file, may be a symbolic link.
    int begin(const std::vector<std::string>& parts, time_t mtime);
    // Ends the file begun: `ok` puts it in place, otherwise it is dropped
    // and an existing file of that name keeps its bytes. False when it
    // could not be put in place.
    bool end(bool ok);
    // end(ok) for the file begun at `parts`, and its path as a line on
    // standard output once it is in place; false when it is not.
    bool finish(const std::vector<std::string>& parts, bool ok);
    // Makes a directory member's directory.
    bool mkdirs(const std::vector<std::string>& parts);
    // The parts as a path below the output directory, for messages.
    std::string where(const std::vector<std::string>& parts) const;

private:
    int opendirs(const std::vector<std::string>& parts, std::size_t count);
    bool ask(const std::string& path);

    int root_ = -1;
    std::string shownroot_;
    Exists policy_;
    bool all_ = false;   // "all" was answered
    int ttyfd_ = -2;     // -2 not opened yet, -1 none
    // The file begun.
    int dirfd_ = -1, fd_ = -1;
    std::string tmpname_, finalname_;
    bool replace_ = false;
    time_t mtime_ = 0;
};

// Removes the temporary file of the extraction under way (for the signal
// handler).
void droptemp();

// A file's whole content as a working copy beside it, for the tools that
// rewrite an archive: the tool works on the copy, in a private directory
// next to the archive, and only a finished copy replaces the archive (no
// backup file of the tool's is ever left beside the archive, and a failed
// run leaves the archive as it was).
class WorkCopy {
public:
    // `copyname` is the copy's name in the private directory; `copy`
    // false leaves the copy to be written anew there.
    WorkCopy(const std::string& archive, const std::string& copyname, bool copy = true);
    ~WorkCopy();
    WorkCopy(const WorkCopy&) = delete;
    WorkCopy& operator=(const WorkCopy&) = delete;
    const std::string& path() const { return copy_; }
    // The archive's permissions (0666 for a new one).
    mode_t mode() const { return mode_; }
    // Puts the copy in the archive's place; false (said) when it cannot.
    bool commit();

private:
    std::string archive_, dir_, copy_;
    mode_t mode_ = 0666;
};

// The CRC-16 of LZH and ARC data (polynomial 0xA001, reflected).
uint16_t crc16(uint16_t crc, const unsigned char* p, std::size_t n);

// True when the bytes are valid UTF-8.
bool validutf8(const std::string& s);

// The absolute form of a host path (relative to the current directory).
std::string absolute(const std::string& p);

// Ends with a message when the path begins with a drive other than C:, the
// one drive (the program hands its paths over as host paths): such a path
// names nothing, and is no name to make here. `what` ends the message.
void onedrive(const std::string& p, const std::string& what);
// The directory for temporary files: $TMPDIR, else /tmp.
std::string tmpdir();
// The current directory with a "/" after it ("/" for the root).
std::string cwdprefix();
// A command-line name made absolute from the current directory (the
// caller may have done so) as the name given: the directory taken off.
std::string offcwd(const std::string& p);
// The last component of a host path.
std::string basename_of(const std::string& p);
std::string dirname_of(const std::string& p);

// Writes all bytes; false on failure.
bool writeall(int fd, const void* p, std::size_t n);

}  // namespace adapt
