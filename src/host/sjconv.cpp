/*
 * Converts names and text between the host's UTF-8 and the program's Shift_JIS; sjis_to_hostpath
 * also asks the file system which form of a name exists.
 */
#include "sjconv.h"

#include <sys/stat.h>

#include "../text/cp932.h"
#include "../text/sjis.h"

// The conversions themselves are the program's own (src/text/cp932): one
// implementation, tables made from iconv at build time, so that no
// code-page module is loaded when the program runs.
namespace host {

std::string utf8_to_sjis(const std::string& u8, bool whole) { return utf8_to_sj(u8, whole); }

std::string hostname_to_sjis(const std::string& name) { return sjis_hostname(name) ? name : hostname_to_private(name); }

std::string sjis_to_hostpath(const std::string& sj) {
    std::string u8 = sj_to_utf8(sj);
    struct stat st;
    // A dangling symbolic link still counts as there, since lstat does not follow it.
    if (lstat(u8.c_str(), &st) == 0) return u8;
    std::string out;
    std::size_t from = 0;
    for (;;) {
        // Shift_JIS trail bytes start at 0x40, so a 0x2F byte is always a separator.
        std::size_t to = sj.find('/', from);
        std::string c = sj.substr(from, to == std::string::npos ? std::string::npos : to - from);
        std::string cand = out + sj_to_utf8(c);
        // Tested below the components already resolved; a name found in neither form stays UTF-8.
        if (lstat(cand.c_str(), &st) != 0 && sjis_hostname(c) && lstat((out + c).c_str(), &st) == 0) cand = out + c;
        out = cand;
        if (to == std::string::npos) break;
        out += '/';
        from = to + 1;
    }
    return out;
}

std::string hostname_to_private(const std::string& u8name) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t i = 0;; ++i) {
        // The extra pass at i == size() converts the last piece: "a:b" gives a, the colon's
        // two-byte code, then b.
        if (i < u8name.size() && u8name[i] != '\\' && u8name[i] != ':') continue;
        out += utf8_to_sj(u8name.substr(from, i - from), true);
        if (i == u8name.size()) break;
        out += static_cast<char>(SJ_PRIVATE_LEAD);
        out += static_cast<char>(u8name[i] == '\\' ? SJ_PRIVATE_BACKSLASH : SJ_PRIVATE_COLON);
        from = i + 1;
    }
    return out;
}

std::string sjis_to_utf8(const std::string& sj) { return sj_to_utf8(sj); }

}  // namespace host
