#include "libarch.h"

#include <cerrno>
#include <cstring>

#include "../host/sjconv.h"

namespace adapt {

std::vector<Wanted> wanted(const std::vector<Name>& names) {
    std::vector<Wanted> w;
    for (const Name& n : names) w.push_back(Wanted{n.fromresp ? n.text : offcwd(n.text), n.fromresp});
    return w;
}

bool unmatched(const std::vector<Wanted>& w) {
    bool any = false;
    for (const Wanted& x : w)
        if (!x.found) {
            say(shown(x.fromresp ? host::sjis_to_utf8(x.text) : x.text) + ": no such member");
            any = true;
        }
    return any;
}

std::string slashed(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string errtext(struct archive* a) {
    const char* e = archive_error_string(a);
    return e && *e ? e : "damaged or cut short";
}

bool copydata(struct archive* a, int fd, uint64_t declared, const std::string& name, Output& out,
              const std::vector<std::string>& parts, std::vector<char>& buf) {
    uint64_t total = 0;
    for (;;) {
        la_ssize_t n = archive_read_data(a, buf.data(), buf.size());
        if (n == 0) return true;
        if (n < 0) {
            say(name + ": " + errtext(a) + ": not extracted");
            return false;
        }
        total += static_cast<uint64_t>(n);
        // The size the member declares bounds what is written of it.
        if (total > declared) {
            say(name + ": more data than its declared " + std::to_string(declared) + " bytes: not extracted");
            return false;
        }
        if (!writeall(fd, buf.data(), static_cast<std::size_t>(n))) {
            say("cannot write " + out.where(parts) + ": " + std::strerror(errno));
            return false;
        }
    }
}

}  // namespace adapt
