#pragma once
#include <string>
#include <string_view>

namespace krv::net {

// Why a URL may not be requested, or "" when it may: only https://, and plain http:// to a
// loopback host (our own stand-ins and tests). Credentials never travel in clear otherwise.
std::string url_refusal(std::string_view url);

// True when both addresses have the same scheme, host and port (a missing port is the
// scheme's default), compared without regard to case; false when either cannot be read.
bool same_origin(std::string_view a, std::string_view b);

// base + path with exactly one "/" between them ("http://h:1" + "/a" -> "http://h:1/a").
std::string join_url(std::string_view base, std::string_view path);

}  // namespace krv::net
