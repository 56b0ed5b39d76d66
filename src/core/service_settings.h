#pragma once
#include <string>

namespace krv {

// Addresses of the outside services: the build's value, replaced by the environment
// variable of the same name when it is set and not empty.
struct ServiceSettings {
    std::string service_url;       // KRV_SERVICE_URL
    std::string product_url;       // KRV_PRODUCT_URL
    std::string tiktok_probe_url;  // KRV_TIKTOK_PROBE_URL
    std::string live_url;          // KRV_LIVE_URL
    std::string voice_url;         // KRV_VOICE_URL
    std::string voice_token;       // KRV_VOICE_TOKEN
    std::string voice_chromium_version;
    std::string ca_bundle;          // KRV_CA_BUNDLE
    std::string update_public_key;  // KRV_UPDATE_PUBLIC_KEY

    static ServiceSettings from_environment();
    // The live address that means the live bridge (tools/live-bridge) for TikTok's real rooms.
    bool uses_live_bridge() const { return live_url == LIVE_BRIDGE_ADDRESS; }

    static constexpr const char* LIVE_BRIDGE_ADDRESS = "bridge";
    // With the bridge, the second reachability probe is TikTok's own home page.
    static constexpr const char* TIKTOK_HOME_URL = "https://www.tiktok.com/";
};

// The environment variable's value, or fallback when it is unset or empty.
std::string env_or(const char* name, const std::string& fallback);

}  // namespace krv
