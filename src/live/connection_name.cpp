/*
 * Reduces typed text to a bare user name and lists the spellings of it to try, the typed spelling
 * first.
 */
#include "live/connection_name.h"

#include "core/text_fold.h"
#include "core/unicode_lower.h"

namespace krv::live {

std::string normalize_tiktok_username(std::string_view typed) {
    std::string name = trim(typed);
    if (name.find("tiktok.com") != std::string::npos) {
        const auto last = name.rfind("/@");
        if (last != std::string::npos) name = name.substr(last + 2);
    }
    name = trim(name);
    // Strips every leading @: "@@ana" becomes "ana", and a name of only @ signs becomes empty.
    name.erase(0, name.find_first_not_of('@') == std::string::npos ? name.size() : name.find_first_not_of('@'));
    name = trim(name);
    // Each cut works on what the last one left: "ana/live?x=1" becomes "ana/live", then "ana".
    for (char separator : {'?', '/', ' '}) {
        const auto at = name.find(separator);
        if (at != std::string::npos) name.erase(at);
    }
    return name;
}

std::vector<std::string> connection_candidates(const std::string& user_name) {
    const std::string lower = unicode_lower(user_name);
    if (lower == user_name) return {user_name};
    return {user_name, lower};
}

}  // namespace krv::live
