#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace krv::service {

inline constexpr std::string_view SESSION_COOKIE = "krv_session";

// The value of the session cookie in a Cookie header ("" when absent).
std::string session_token_from_cookie_header(std::string_view header);

// A Set-Cookie value for the token: HttpOnly, SameSite=Lax, Path=/, Secure under TLS, and
// Max-Age when the client asked to be remembered.
std::string session_set_cookie(std::string_view token, std::optional<long> max_age_s, bool secure);

}  // namespace krv::service
