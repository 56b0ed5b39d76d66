/*
 * Decides which addresses may be requested and compares or joins them. Parsing is left to
 * libcurl's URL functions, whose handles are freed by a unique_ptr and whose returned strings are
 * copied and then freed here. An address that libcurl cannot parse is refused, and it matches no
 * origin.
 */
#include "net/url_policy.h"

#include <curl/curl.h>

#include <memory>

#include "core/ascii_text.h"
#include "core/loopback_host.h"

namespace krv::net {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// A part that is absent and one that cannot be read both give "", so callers test for emptiness.
std::string url_part(CURLU* u, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(u, part, &value, 0) != CURLUE_OK || !value) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

// "scheme://host:port" in lower case, the port always written; "" when unreadable.
std::string origin_of(std::string_view url) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return {};
    const std::string scheme = ascii_lower(url_part(u.get(), CURLUPART_SCHEME));
    const std::string host = ascii_lower(url_part(u.get(), CURLUPART_HOST));
    char* port = nullptr;
    if (curl_url_get(u.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK || !port) return {};
    const std::string port_text(port);
    curl_free(port);
    if (scheme.empty() || host.empty()) return {};
    return scheme + "://" + host + ":" + port_text;
}

}  // namespace

bool same_origin(std::string_view a, std::string_view b) {
    const std::string origin = origin_of(a);
    // Without the test for emptiness, two unreadable addresses would count as equal.
    return !origin.empty() && origin == origin_of(b);
}

std::string url_refusal(std::string_view url) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u) return "out of memory";
    const std::string text(url);
    // No guessed scheme: an address must say what it is.
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return "malformed address";
    const std::string scheme = ascii_lower(url_part(u.get(), CURLUPART_SCHEME));
    const std::string host = url_part(u.get(), CURLUPART_HOST);
    // The host is checked before the scheme, so an https address without a host is refused too.
    if (host.empty()) return "address without host";
    if (scheme == "https") return {};
    if (scheme == "http") return is_loopback_host(host) ? std::string{} : "plain http refused for " + host;
    return "scheme refused: " + scheme;
}

std::string join_url(std::string_view base, std::string_view path) {
    std::string out(base);
    while (!out.empty() && out.back() == '/') out.pop_back();
    if (path.empty() || path.front() != '/') out += '/';
    out += path;
    return out;
}

}  // namespace krv::net
