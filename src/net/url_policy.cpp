#include "net/url_policy.h"

#include <curl/curl.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <memory>

namespace krv::net {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string url_part(CURLU* u, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(u, part, &value, 0) != CURLUE_OK || !value) return {};
    std::string out(value);
    curl_free(value);
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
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
    return !origin.empty() && origin == origin_of(b);
}

bool is_loopback_host(std::string_view host_in) {
    std::string host = ascii_lower(host_in);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::string url_refusal(std::string_view url) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u) return "out of memory";
    const std::string text(url);
    // No guessed scheme: an address must say what it is.
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return "malformed address";
    const std::string scheme = ascii_lower(url_part(u.get(), CURLUPART_SCHEME));
    const std::string host = url_part(u.get(), CURLUPART_HOST);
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
