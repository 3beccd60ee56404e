// Helpers of the tests: texts are written in UTF-8 in the tests and turned
// into the program's Shift_JIS here.
#pragma once

#include <string>

#include "../../src/host/sjconv.h"

namespace sim {

inline std::string sj(const std::string& utf8) { return host::utf8_to_sjis(utf8, true); }
inline std::string u8(const std::string& sjis) { return host::sjis_to_utf8(sjis); }

}  // namespace sim
