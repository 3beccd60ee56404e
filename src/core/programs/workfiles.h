// Whole-file reads, copies and views of the files a member operation works
// on, through the DOS services.
#pragma once

#include <string>

namespace workfiles {

// A fingerprint of a file's bytes (FNV-1a over them, and their number),
// to tell an edited work file from one the editor left alone. Empty when
// the file cannot be read.
std::string fingerprint(const char* path);

// A Shift_JIS text file's UTF-8 view, made for the pager as a new file:
// under the file's own name in a private directory of its own where the
// platform has them (put into `space`, for the caller to remove), else
// under a VSK name in the work directory. Its name, or "" when the file
// is no such text or the copy cannot be made. The file itself is only
// read.
std::string viewcopy(const char* file, std::string& space);

// Everything in a file, up to EDIT_MOST (64 MiB) bytes; false when it cannot be
// read or is longer (such a file is edited as it is).
bool readall(const char* path, std::string& out);

// Copies a file to a new file `to`; false, with no copy left, when it
// cannot.
bool copyfile(const char* from, const char* to);

}  // namespace workfiles
