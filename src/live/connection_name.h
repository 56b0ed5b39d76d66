#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace krv::live {

// The TikTok user name in what the user typed: a pasted profile link, "@name",
// "name?lang=tr" and "name/live" all give "name". "" when nothing is left.
std::string normalize_tiktok_username(std::string_view typed);

// The names a connection tries: the name, then its lower-case form when that differs.
std::vector<std::string> connection_candidates(const std::string& user_name);

}  // namespace krv::live
