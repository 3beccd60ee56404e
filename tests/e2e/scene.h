// What the end-to-end tests of members share: a place of its own with a
// copy of the program (its own vsk.cfg, the adapters beside it), a pager
// and an editor that are scripts recording what they get, and archives
// made and read back with the Debian tools.
#pragma once

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/pty.h"

namespace e2e {

inline bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

inline std::string adapters() { return std::string(VSK_BUILD_DIR) + "/adapters"; }

// The archives are made and read back with the Debian tools.
inline bool have_tools() {
    for (const char* t : {"/usr/bin/lha", "/usr/bin/zip", "/usr/bin/unzip", "/usr/bin/arc"})
        if (access(t, X_OK) != 0) return false;
    return access((adapters() + "/LHA").c_str(), X_OK) == 0;
}

#define NEED_TOOLS() \
    if (!e2e::have_tools()) GTEST_SKIP() << "needs the adapters in " << e2e::adapters() << " and lha, zip, unzip, arc"

// Waits until a file exists; false after the timeout.
inline bool wait_file(PtyRun& run, const std::string& p, int ms = 8000) {
    for (int t = 0; t < ms; t += 50) {
        if (exists(p)) return true;
        run.pump(50);
    }
    return exists(p);
}

// Types a key until the file it leads to exists: a key typed while the
// program is still busy with the one before (the pager it ran has not
// ended yet) is dropped, as the program drops type-ahead by design.
inline bool key_until_file(PtyRun& run, const std::string& key, const std::string& p) {
    for (int tries = 0; tries < 5; ++tries) {
        run.send(key);
        if (wait_file(run, p, 2000)) return true;
    }
    return false;
}

inline std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& d : std::filesystem::directory_iterator(dir)) v.push_back(d.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// The files below a directory (not the directories), as paths relative
// to it, sorted.
inline std::vector<std::string> files_under(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& d : std::filesystem::recursive_directory_iterator(dir))
        if (!d.is_directory()) v.push_back(d.path().string().substr(dir.size() + 1));
    std::sort(v.begin(), v.end());
    return v;
}

// True when `path` is `name` in one of the private work directories of the
// process `pid` under `parent`: parent/vsk-PID-XXXXXX/N/name.
inline bool private_copy(const std::string& path, const std::string& parent, int pid, const std::string& name) {
    std::string head = parent + "/vsk-" + std::to_string(pid) + "-";
    if (path.compare(0, head.size(), head) != 0 || path.size() < head.size() + 8) return false;
    std::size_t at = head.size() + 6;
    if (path[at] != '/') return false;
    std::size_t end = path.find('/', at + 1);
    if (end == std::string::npos || end == at + 1) return false;
    for (std::size_t i = at + 1; i < end; ++i)
        if (path[i] < '0' || path[i] > '9') return false;
    return path.substr(end + 1) == name;
}

// A place of its own: the current directory, the work directory (TMP), the
// files to pack (src/), the scripts, what they record, and a copy of the
// program with its own vsk.cfg and the adapters beside it.
struct Scene {
    TempDir t;
    std::string cwd = t.path + "/cwd", tmp = t.path + "/tmp", out = t.path + "/out", bin = t.path + "/bin";
    std::string app = t.path + "/app", src = t.path + "/src";
    Scene() {
        for (const std::string& d : {cwd, tmp, out, bin, app, src}) std::filesystem::create_directories(d);
        // The pager: its arguments, then the file's bytes (the file appears
        // whole, so that a test waiting for it never reads it half written).
        script("pager", "printf '%s\\n' \"$@\" > " + out + "/pagerarg\ncat -- \"$1\" > " + out +
                            "/pagerbytes.part && mv " + out + "/pagerbytes.part " + out + "/pagerbytes\n");
        // The editor: appends a line the first time, changes nothing after.
        script("editor", "if [ -e " + out + "/edited ]; then touch " + out + "/again; exit 0; fi\n"
                         "echo 'edited line' >> \"$1\"\ntouch " + out + "/edited\n");
        std::filesystem::copy_file(VSK_BIN, app + "/vsk");
        std::filesystem::create_directory_symlink(adapters(), app + "/adapters");
    }
    void script(const std::string& name, const std::string& body) {
        std::string p = bin + "/" + name;
        std::ofstream(p) << "#!/bin/sh\n" << body;
        chmod(p.c_str(), 0755);
    }
    // Another editor: records what it was given, then runs `edit` on the
    // file ($1).
    void editor(const std::string& edit) {
        script("editor", "cat -- \"$1\" > " + out + "/editorbytes\n" + edit + "\ntouch " + out + "/edited\n");
    }
    void file(const std::string& rel, const std::string& bytes) {
        std::filesystem::path p = t.path + "/" + rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // The configuration file, lines ending in CR LF.
    void cfg(const std::vector<std::string>& lines) {
        std::ofstream f(app + "/vsk.cfg", std::ios::binary);
        for (const std::string& l : lines) f << l << "\r\n";
    }
    // An archive made by the Debian tool from the files of src/. Sources a
    // day old: the edited work file is newer than its member. Shift_JIS
    // names are kept as they are.
    void archive(const std::string& kind, const std::string& name, const std::vector<std::string>& members) {
        std::string list;
        for (const std::string& m : members) list += " '" + m + "'";
        std::string cmd = "cd " + src + " && find . -type f -exec touch -d '-1 day' {} + && ";
        if (kind == "lzh") cmd += "lha a2qy ../cwd/" + name + list;
        if (kind == "zip") cmd += "zip -q ../cwd/" + name + list;
        if (kind == "arc") cmd += "arc a ../cwd/" + name + list;
        e2e::shell(cmd + " >/dev/null 2>&1");
    }
    // A member's bytes, extracted by the Debian tool into a fresh directory
    // (x/); jlha and arc may write the name in another case.
    std::string extracted(const std::string& kind, const std::string& name, const std::string& member) {
        std::string dir = t.path + "/x";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string cmd = "cd " + dir + " && ";
        if (kind == "lzh") cmd += "lha xq ../cwd/" + name;
        if (kind == "zip") cmd += "unzip -qo ../cwd/" + name;
        if (kind == "arc") cmd += "arc x ../cwd/" + name;
        e2e::shell(cmd + " >/dev/null 2>&1");
        for (const auto& d : std::filesystem::recursive_directory_iterator(dir)) {
            std::string rel = d.path().string().substr(dir.size() + 1);
            if (strcasecmp(rel.c_str(), member.c_str()) == 0) return slurp(d.path().string());
        }
        return "(not extracted)";
    }
    // The environment, with the pager script named `pager`.
    std::vector<std::string> env(const std::vector<std::string>& more = {}, const std::string& pager = "pager") {
        std::vector<std::string> v{"TMP=" + tmp, "PAGER=" + bin + "/" + pager, "EDITOR=" + bin + "/editor"};
        v.insert(v.end(), more.begin(), more.end());
        return v;
    }
};

}  // namespace e2e
