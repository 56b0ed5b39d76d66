#pragma once
#include <string>
#include <string_view>

namespace krv::net {

// Why a URL may not be requested, or "" when it may: only https://, and plain http:// to a
// loopback host (our own stand-ins and tests). Credentials never travel in clear otherwise.
std::string url_refusal(std::string_view url);

// True for "localhost", 127.0.0.0/8 and ::1 (with or without brackets).
bool is_loopback_host(std::string_view host);

// base + path with exactly one "/" between them ("http://h:1" + "/a" -> "http://h:1/a").
std::string join_url(std::string_view base, std::string_view path);

}  // namespace krv::net
