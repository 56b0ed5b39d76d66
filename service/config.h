#pragma once
#include <cstddef>
#include <string>

#include "service/credentials.h"

namespace krv::service {

// Everything the service can be told at start; the defaults are the ones `serve` uses.
struct ServiceConfig {
    std::string db_path = "krv-service.db";
    std::string host = "127.0.0.1";
    int port = 8765;
    std::string cert_path;  // both set: HTTPS; both empty: plain HTTP, loopback only
    std::string key_path;
    double session_idle_s = 24 * 3600.0;
    double session_max_s = 30 * 24 * 3600.0;
    int max_failed_signins = 5;
    double failed_signin_window_s = 15 * 60.0;
    std::size_t max_body_bytes = 8388608;
    // Voice component releases: served from this folder, written by `voxora publish`.
    std::string components_dir = "krv-service-components";
    std::string signing_key_path;  // `voxora keygen` / `voxora publish`
    std::string publish_file;
    std::string publish_version;
    int publish_valid_days = 90;                             // how long the published manifest is accepted
    HashStrength hash_strength = HashStrength::interactive;  // of accounts that `user add` makes

    bool uses_tls() const { return !cert_path.empty(); }
};

// Empty when the configuration can be served; otherwise the reason it cannot.
std::string config_problem(const ServiceConfig& config);

}  // namespace krv::service
