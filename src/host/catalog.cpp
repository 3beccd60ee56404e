#include "catalog.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "sjconv.h"

namespace host {

namespace {

constexpr const char* DOMAIN = "velsko";

const char* nonempty(const char* s) { return s && *s ? s : nullptr; }

// C, POSIX and C.UTF-8 and the like: the catalogs' own language.
bool plain_c(const std::string& name) {
    return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 || name.rfind("C@", 0) == 0;
}

}  // namespace

std::string chosen_languages(const std::function<const char*(const char*)>& env, const char* configured) {
    std::string list;
    if (const char* v = nonempty(env("VSK_LANG"))) {
        list = v;
    } else if (nonempty(configured)) {
        list = configured;
    } else {
        const char* loc = nonempty(env("LC_ALL"));
        if (!loc) loc = nonempty(env("LC_MESSAGES"));
        if (!loc) loc = nonempty(env("LANG"));
        if (!loc || plain_c(loc)) return "";
        const char* languages = nonempty(env("LANGUAGE"));
        list = languages ? languages : loc;
    }
    std::string first = list.substr(0, list.find(':'));
    if (first.empty() || plain_c(first) || first.rfind("ja", 0) == 0) return "";
    return list;
}

void Catalog::choose(const char* configured) {
    std::string langs = chosen_languages([](const char* n) { return ::getenv(n); }, configured);
    if (langs == langs_ && on_ == !langs.empty()) return;
    langs_ = langs;
    shown_.clear();
    on_ = !langs_.empty();
    if (!on_) return;
    // gettext reads the messages category's locale; where that locale is not
    // installed (or the language came from VSK_LANG or the configuration),
    // C.UTF-8 stands in, and the language list picks the catalog.
    const char* loc = std::setlocale(LC_MESSAGES, "");
    if (!loc || plain_c(loc)) std::setlocale(LC_MESSAGES, "C.UTF-8");
    ::setenv("LANGUAGE", langs_.c_str(), 1);
    ::bindtextdomain(DOMAIN, dir_.c_str());
    ::bind_textdomain_codeset(DOMAIN, "UTF-8");
}

const char* Catalog::translate(const char* original) {
    if (!on_ || !original || !*original) return nullptr;
    const char* t = ::dgettext(DOMAIN, original);
    if (!t || t == original || !std::strcmp(t, original)) return nullptr;
    auto it = shown_.find(original);
    if (it == shown_.end()) it = shown_.emplace(original, utf8_to_sjis(t, true)).first;
    return it->second.c_str();
}

}  // namespace host
