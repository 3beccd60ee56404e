// The program's texts in the user's language, through gettext's message
// catalogs (domain "velsko", compiled catalogs in UTF-8). The catalogs are
// keyed by the Japanese originals; the answers are handed back as the
// Shift_JIS bytes the program draws.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace host {

// The languages asked for, as a gettext language list ("en_US.UTF-8",
// "de:en"), or "" where the Japanese originals are shown. In order: the
// variable VSK_LANG, the configuration's word `configured`, then the
// locale as every program reads it (LC_ALL, LC_MESSAGES, LANG, and
// LANGUAGE's list where that locale is not C or POSIX). A list that starts
// with Japanese, C or POSIX asks for the originals. `env` reads a variable
// (null when unset).
std::string chosen_languages(const std::function<const char*(const char*)>& env, const char* configured);

class Catalog {
public:
    // The directory that holds <language>/LC_MESSAGES/velsko.mo.
    void set_dir(const std::string& dir) { dir_ = dir; }
    // Chooses the language again (see chosen_languages), the
    // configuration's word given or null.
    void choose(const char* configured);
    // The text to show for `original` (UTF-8), kept for the program's life;
    // null where the original is shown.
    const char* translate(const char* original);
    bool active() const { return on_; }

private:
    std::string dir_;
    std::string langs_;
    bool on_ = false;
    std::unordered_map<std::string, std::string> shown_;
};

}  // namespace host
