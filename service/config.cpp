/*
 * Checks a configuration and returns the first problem found as text, or an empty string.
 */
#include "service/config.h"

#include "core/loopback_host.h"

namespace krv::service {

std::string config_problem(const ServiceConfig& config) {
    if (config.cert_path.empty() != config.key_path.empty()) return "--cert and --key must be given together";
    // Certificate and key are both set or both empty by now, so uses_tls(), which looks at the
    // certificate alone, speaks for the pair.
    if (!config.uses_tls() && !is_loopback_host(config.host))
        return "plain HTTP is served on loopback addresses only; give --cert and --key for " + config.host;
    if (config.port < 0 || config.port > 65535) return "port out of range";
    if (config.max_failed_signins < 1 || config.failed_signin_window_s <= 0)
        return "the failed sign-in limit needs at least one attempt and a positive window";
    if (config.session_idle_s <= 0 || config.session_max_s <= 0) return "session lifetimes must be positive";
    return {};
}

}  // namespace krv::service
