#include "switches.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "../host/sjconv.h"
#include "common.h"

namespace adapt {

DosLine readline(int argc, char** argv, Form form) {
    DosLine l;
    int i = 1;
    if (form == Form::Leading) {
        for (; i < argc && argv[i][0] == '-'; ++i) l.switches += argv[i] + 1;
    } else {
        if (form == Form::Word && i < argc) l.command = argv[i++];
        for (; i < argc; ++i) {
            std::string a = argv[i];
            if (a.empty()) continue;
            if (a[0] == '-' || (form == Form::Mixed && slashgroup(a))) {
                if (form == Form::Mixed) l.groups += a + " ";
                else l.switches += a.substr(1);
                continue;
            }
            if (form == Form::Mixed && l.command.empty() && a.size() == 1) {
                l.command = a;
                continue;
            }
            if (form == Form::Around && !l.hasarchive) {
                l.archive = a;
                l.hasarchive = true;
                continue;
            }
            break;
        }
    }
    if (form != Form::Around && i < argc) {
        l.archive = argv[i++];
        l.hasarchive = true;
    }
    l.next = i;
    return l;
}

int switchlevel(const std::string& group, char letter) {
    int level = -1;
    for (std::size_t i = 0; i < group.size(); ++i) {
        char c = group[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != letter) continue;
        char n = i + 1 < group.size() ? group[i + 1] : 0;
        if (n >= '0' && n <= '9') level = n - '0';
        else if (n == '-') level = 0;
        else level = 1;
    }
    return level;
}

bool slashgroup(const std::string& a) {
    std::size_t i = 0;
    bool any = false;
    while (i < a.size()) {
        if (a[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t j = a.find(' ', i);
        if (j == std::string::npos) j = a.size();
        std::size_t n = j - i;
        if (a[i] != '/' || n < 2 || n > 3) return false;
        for (std::size_t k = i + 1; k < j; ++k)
            if (!std::isalnum(static_cast<unsigned char>(a[k]))) return false;
        any = true;
        i = j;
    }
    return any;
}

bool takestoreas(int& argc, char** argv, std::string& path) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-as=", 4) != 0) continue;
        std::string v = argv[i] + 4;
        for (int k = i; k < argc; ++k) argv[k] = argv[k + 1];
        --argc;
        if (v.size() > 1 && v[0] == '@') {
            std::vector<std::string> lines = readresp(v.substr(1));
            if (lines.size() != 1) fail(shown(v.substr(1)) + ": not one stored path: nothing stored");
            path = lines[0];
        } else {
            path = host::utf8_to_sjis(v, true);
        }
        if (path.empty()) fail("-as= names no member: nothing stored");
        return true;
    }
    return false;
}

Exists policyof(const std::string& opts) {
    return opts.find_first_of("nN") != std::string::npos   ? Exists::Newer
           : opts.find_first_of("oO") != std::string::npos ? Exists::Overwrite
                                                           : Exists::Ask;
}

}  // namespace adapt
