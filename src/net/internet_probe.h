#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "core/service_settings.h"
#include "net/http_client.h"

namespace krv::net {

inline constexpr double PROBE_TIMEOUT_S = 3.5;
inline constexpr const char* PROBE_USER_AGENT = "Mozilla/5.0 (Korvane Vantro Internet Check)";

struct ProbeSettings {
    std::vector<std::string> targets;    // tried in this order
    double timeout_s = PROBE_TIMEOUT_S;  // per target
    std::string ca_bundle;

    // The service's root, then the TikTok probe address.
    static ProbeSettings from_service(const ServiceSettings& service);
};

// Reachability probe. Its own plain client (no cookies), so it never waits on a sign-in
// or a profile transfer.
class InternetProbe {
public:
    explicit InternetProbe(ProbeSettings settings);

    // True as soon as one target answers with any status 100-599; never throws.
    // cancel (optional) abandons the probe early, reporting false.
    bool check_internet_connection(const std::atomic<bool>* cancel = nullptr);

private:
    ProbeSettings _settings;
    HttpClient _http;
};

}  // namespace krv::net
