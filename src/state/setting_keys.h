#pragma once
#include <algorithm>
#include <array>
#include <string_view>

#include "core/voice_name.h"
#include "state/records.h"

namespace krv {

// The names of the settings map's keys.
namespace setting_key {
inline constexpr const char* TIKTOK_USERNAME = "tiktok_username";
inline constexpr const char* GIFT_SCOPE = "gift_scope";
inline constexpr const char* LIKE_SCOPE = "like_scope";
inline constexpr const char* LIKE_MIN = "like_min";
inline constexpr const char* TTS_SCOPE = "tts_scope";
inline constexpr const char* TTS_ENABLED = "tts_enabled";
inline constexpr const char* TTS_VOLUME = "tts_volume";
inline constexpr const char* TTS_RATE = "tts_rate";
inline constexpr const char* TTS_VOICE_ID = "tts_voice_id";
inline constexpr const char* TTS_SPAM_FILTER = "tts_spam_filter";
inline constexpr const char* TTS_ENGINE = "tts_engine";
inline constexpr const char* TTS_EDGE_VOICE = "tts_edge_voice";
inline constexpr const char* TTS_RATE_PERCENT = "tts_rate_percent";
inline constexpr const char* TTS_PITCH_HZ = "tts_pitch_hz";
inline constexpr const char* TTS_READ_USERNAME = "tts_read_username";
inline constexpr const char* TTS_NATIVE_TR_MIGRATED = "tts_native_tr_migrated";
inline constexpr const char* TTS_PROFANITY_FILTER_ENABLED = "tts_profanity_filter_enabled";
inline constexpr const char* TTS_BLOCKED_TERMS = "tts_blocked_terms";
inline constexpr const char* GIFT_FROM_CHAT_ONLY = "gift_from_chat_only";
}  // namespace setting_key

// A setting's value in a fresh settings map.
struct SettingDefault {
    enum class Kind { absent, text, integer, number, flag, blocked_terms };
    Kind kind = Kind::absent;
    std::string_view text{};
    double number = 0.0;  // the integer too
    bool flag = false;
};

constexpr SettingDefault default_text(std::string_view t) {
    return {SettingDefault::Kind::text, t, 0.0, false};
}
constexpr SettingDefault default_integer(int n) {
    return {SettingDefault::Kind::integer, {}, double(n), false};
}
constexpr SettingDefault default_number(double n) {
    return {SettingDefault::Kind::number, {}, n, false};
}
constexpr SettingDefault default_flag(bool b) {
    return {SettingDefault::Kind::flag, {}, 0.0, b};
}

// What start-up does to a setting after the state file is read.
enum class AtStart {
    kept,
    forced,                // set back to its default
    default_when_missing,  // its default when absent, not a list or an empty list
};

struct KnownSetting {
    const char* name;
    SettingDefault initial;
    AtStart at_start;
    bool in_profile;  // travels in a shared profile
};

// Every setting the program knows, in the state file's order (and the profile's, for those
// that travel). A new setting is one more row here.
inline constexpr std::array SETTINGS = {
    KnownSetting{setting_key::TIKTOK_USERNAME, default_text(""), AtStart::kept, true},
    KnownSetting{setting_key::GIFT_SCOPE, default_text("Herkes"), AtStart::kept, true},
    KnownSetting{setting_key::LIKE_SCOPE, default_text("Herkes"), AtStart::kept, true},
    KnownSetting{setting_key::LIKE_MIN, default_integer(100), AtStart::kept, true},
    KnownSetting{setting_key::TTS_SCOPE, default_text("Herkes"), AtStart::kept, true},
    KnownSetting{setting_key::TTS_ENABLED, default_flag(false), AtStart::forced, false},
    KnownSetting{setting_key::TTS_VOLUME, default_number(0.8), AtStart::kept, true},
    KnownSetting{setting_key::TTS_RATE, default_integer(175), AtStart::kept, true},
    KnownSetting{setting_key::TTS_VOICE_ID, default_text(""), AtStart::forced, true},
    KnownSetting{setting_key::TTS_SPAM_FILTER, default_flag(false), AtStart::kept, true},
    KnownSetting{setting_key::TTS_ENGINE, default_text("edge"), AtStart::forced, true},
    KnownSetting{setting_key::TTS_EDGE_VOICE, default_text(EDGE_VOICE), AtStart::forced, true},
    KnownSetting{setting_key::TTS_RATE_PERCENT, default_integer(0), AtStart::kept, true},
    KnownSetting{setting_key::TTS_PITCH_HZ, default_integer(0), AtStart::kept, true},
    KnownSetting{setting_key::TTS_READ_USERNAME, default_flag(false), AtStart::kept, true},
    KnownSetting{setting_key::TTS_NATIVE_TR_MIGRATED, default_flag(false), AtStart::kept, true},
    KnownSetting{setting_key::TTS_PROFANITY_FILTER_ENABLED, default_flag(true), AtStart::kept, true},
    KnownSetting{
        setting_key::TTS_BLOCKED_TERMS, {SettingDefault::Kind::blocked_terms}, AtStart::default_when_missing, true},
    // No control writes it; a hand-edited state file may.
    KnownSetting{setting_key::GIFT_FROM_CHAT_ONLY, {}, AtStart::kept, false},
};

// The settings that travel with a profile, in the payload's order.
inline constexpr auto PROFILE_SETTING_NAMES = [] {
    constexpr auto COUNT =
        std::count_if(SETTINGS.begin(), SETTINGS.end(), [](const KnownSetting& s) { return s.in_profile; });
    std::array<const char*, COUNT> names{};
    std::size_t n = 0;
    for (const auto& s : SETTINGS) {
        if (s.in_profile) names[n++] = s.name;
    }
    return names;
}();

// The row of a known key; null for any other.
const KnownSetting* find_setting(std::string_view name);

// A setting's default as a JSON value (null for one without a default).
Json setting_default(const KnownSetting& known);
// The default of a known key (null for any other).
Json setting_default(std::string_view name);

// The start-up corrections of a settings map just read from the state file.
void apply_start_settings(Json& settings);

}  // namespace krv
