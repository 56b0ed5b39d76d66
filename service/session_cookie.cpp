/*
 * Reads the session token from a Cookie request header and builds the Set-Cookie value that hands
 * it out, both under the name SESSION_COOKIE.
 */
#include "service/session_cookie.h"

namespace krv::service {

namespace {
std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}
}  // namespace

// Walks the pairs between semicolons and returns the first match. For "a=1; krv_session=xy" the
// first pair is dropped, the second is trimmed and gives "xy". Pairs without '=' are skipped.
std::string session_token_from_cookie_header(std::string_view header) {
    while (!header.empty()) {
        auto end = header.find(';');
        std::string_view pair = trim_spaces(header.substr(0, end));
        auto eq = pair.find('=');
        if (eq != std::string_view::npos && trim_spaces(pair.substr(0, eq)) == SESSION_COOKIE)
            return std::string(trim_spaces(pair.substr(eq + 1)));
        if (end == std::string_view::npos) break;
        header.remove_prefix(end + 1);
    }
    return {};
}

std::string session_set_cookie(std::string_view token, std::optional<long> max_age_s, bool secure) {
    std::string cookie(SESSION_COOKIE);
    cookie += '=';
    cookie += token;
    cookie += "; Path=/; HttpOnly; SameSite=Lax";
    // Without Max-Age the browser treats it as a session cookie.
    if (max_age_s) cookie += "; Max-Age=" + std::to_string(*max_age_s);
    if (secure) cookie += "; Secure";
    return cookie;
}

}  // namespace krv::service
