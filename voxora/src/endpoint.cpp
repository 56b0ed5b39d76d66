/*
 * Finds the voice service address and splits it into TLS choice, host, port and target.
 * configured_endpoint_url supplies the text, parse_endpoint takes it apart and throws a Failure of
 * KIND_VALUE for what it cannot accept, and authority() joins host and port again.
 */
#include "endpoint.h"

#include <cstdlib>

#include "core/loopback_host.h"
#include "failure.h"

#ifndef VOXORA_ENDPOINT
#error "VOXORA_ENDPOINT must come from the build settings"
#endif

namespace voxora {

// parse_endpoint strips the brackets of an IPv6 host, so they are put back here: host "::1" with
// port 9000 gives "[::1]:9000". A port that is the scheme's default is left out.
std::string Endpoint::authority() const {
    const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    const bool default_port = (tls && port == "443") || (!tls && port == "80");
    return default_port ? h : h + ":" + port;
}

Endpoint parse_endpoint(const std::string& url) {
    Endpoint ep;
    std::string rest;
    if (url.rfind("wss://", 0) == 0) {
        rest = url.substr(6);
    } else if (url.rfind("ws://", 0) == 0) {
        ep.tls = false;
        rest = url.substr(5);
    } else {
        throw Failure(KIND_VALUE, "The voice service address must start with wss://");
    }
    const std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    ep.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) throw Failure(KIND_VALUE, "Malformed voice service address");
        ep.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') throw Failure(KIND_VALUE, "Malformed voice service address");
            ep.port = authority.substr(close + 2);
        }
    } else {
        const std::size_t colon = authority.rfind(':');
        ep.host = authority.substr(0, colon);
        if (colon != std::string::npos) ep.port = authority.substr(colon + 1);
    }
    // Covers both a missing port and a bare trailing colon as in "host:".
    if (ep.port.empty()) ep.port = ep.tls ? "443" : "80";
    if (ep.host.empty() || ep.port.find_first_not_of("0123456789") != std::string::npos) {
        throw Failure(KIND_VALUE, "Malformed voice service address");
    }
    if (!ep.tls && !krv::is_loopback_host(ep.host)) {
        throw Failure(KIND_VALUE, "Plain ws:// is allowed only to a loopback address; use wss://");
    }
    return ep;
}

std::string configured_endpoint_url() {
    // A variable that is set but empty counts as unset, so the built-in address applies.
    const char* env = std::getenv("KRV_VOICE_URL");
    return env && *env ? std::string(env) : std::string(VOXORA_ENDPOINT);
}

}  // namespace voxora
