// A received profile answer: parsed with the nesting limit, checked, and its settings run
// through the blocked-terms policy, as an import does before anything is written.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json_read.h"
#include "net/profile_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const krv::ManualClock clock;
    static const krv::Json local = krv::default_settings();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = krv::parse_json_limited<krv::Json>(text);
    if (!value) return 0;
    // The profile sits under "profile" in an answer; the bare payload is tried as well.
    const auto profile = value->is_object() ? value->find("profile") : value->end();
    for (const krv::Json* candidate : {&*value, profile != value->end() ? &*profile : nullptr}) {
        if (!candidate) continue;
        auto clean = krv::net::sanitize_profile_payload(*candidate, clock);
        if (!clean.profile) continue;
        krv::net::apply_profile_blocked_terms_policy(clean.profile->settings, local);
    }
    return 0;
}
