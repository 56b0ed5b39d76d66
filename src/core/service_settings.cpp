/*
 * Builds the settings by asking the environment for each value before taking the build's own; the
 * bridge rule comes last because it depends on the live address settled above it.
 */
#include "core/service_settings.h"

#include <cstdlib>

#include "build_settings.h"

namespace krv {

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

ServiceSettings ServiceSettings::from_environment() {
    ServiceSettings s;
    s.service_url = env_or("KRV_SERVICE_URL", build::SERVICE_URL);
    s.product_url = env_or("KRV_PRODUCT_URL", build::PRODUCT_URL);
    s.tiktok_probe_url = env_or("KRV_TIKTOK_PROBE_URL", build::TIKTOK_PROBE_URL);
    s.live_url = env_or("KRV_LIVE_URL", build::LIVE_URL);
    s.voice_url = env_or("KRV_VOICE_URL", build::VOICE_URL);
    s.voice_token = env_or("KRV_VOICE_TOKEN", build::VOICE_TOKEN);
    s.voice_chromium_version = env_or("KRV_VOICE_CHROMIUM_VERSION", build::VOICE_CHROMIUM_VERSION);
    s.ca_bundle = env_or("KRV_CA_BUNDLE", build::CA_BUNDLE);
    s.update_public_key = env_or("KRV_UPDATE_PUBLIC_KEY", build::UPDATE_PUBLIC_KEY);
    // With the bridge, only a probe address set in the environment is kept; the build's own gives
    // way to the home page, hence the second look at the variable.
    if (s.uses_live_bridge() && env_or("KRV_TIKTOK_PROBE_URL", "").empty()) s.tiktok_probe_url = TIKTOK_HOME_URL;
    return s;
}

}  // namespace krv
