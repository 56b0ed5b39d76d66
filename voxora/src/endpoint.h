#pragma once
#include <string>

namespace voxora {

// The service address: wss:// anywhere, ws:// only to a loopback address (the stand-in service).
struct Endpoint {
    bool tls = true;
    std::string host;  // without brackets
    std::string port;
    std::string target;  // path and any query of the address

    // "host:port" as it goes into the Host header (IPv6 literals bracketed).
    std::string authority() const;
};

// Throws Failure (ValueError) for an address that is malformed or plain ws:// to a non-loopback host.
Endpoint parse_endpoint(const std::string& url);

// The build's endpoint, or KRV_VOICE_URL when that is set and not empty.
std::string configured_endpoint_url();

}  // namespace voxora
