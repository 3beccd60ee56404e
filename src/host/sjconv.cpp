#include "sjconv.h"

#include "../core/cp932.h"

// The conversions themselves are the program's own (src/core/cp932): one
// implementation, tables made from iconv at build time, so that no
// code-page module is loaded when the program runs.
namespace host {

std::string utf8_to_sjis(const std::string& u8, bool whole) { return utf8_to_sj(u8, whole); }

std::string hostname_to_sjis(const std::string& u8name) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t i = 0;; ++i) {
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
