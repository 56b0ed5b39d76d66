#pragma once
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "state/records.h"
#include "state/setting_keys.h"

namespace krv::net {

// The settings that travel with a profile, in the payload's order.
inline constexpr auto PROFILE_SETTINGS_KEYS = PROFILE_SETTING_NAMES;

inline constexpr int PROFILE_SCHEMA_VERSION = 1;
inline constexpr std::size_t PROFILE_MAX_ACTIONS = 500;
inline constexpr std::size_t PROFILE_MAX_MAPPINGS = 3000;
inline constexpr std::size_t PROFILE_MAX_SOUND_FILES = 32;
inline constexpr std::size_t PROFILE_MAX_SOUND_BYTES = 2097152;
inline constexpr std::size_t PROFILE_MAX_TOTAL_SOUND_BYTES = 4194304;
inline constexpr std::size_t PROFILE_MAX_OMITTED_SOUNDS = 32;
inline constexpr std::size_t PROFILE_ID_MAX = 80;
inline constexpr std::size_t PROFILE_NAME_MAX = 80;
inline constexpr std::size_t PROFILE_KEYS_MAX = 160;
inline constexpr std::size_t PROFILE_SOUND_NAME_MAX = 180;
inline constexpr std::size_t PROFILE_BLOCKED_TERMS_MAX = 500;
inline constexpr std::size_t PROFILE_BLOCKED_TERM_MAX = 80;
inline constexpr std::size_t PROFILE_USERNAME_MAX = 64;

inline constexpr const char* PROFILE_BAD_FORMAT = "Ayar paketi biçimi geçersiz.";
inline constexpr const char* PROFILE_BAD_ACTIONS = "Aksiyon listesi geçersiz veya çok büyük.";
inline constexpr const char* PROFILE_BAD_MAPPINGS = "Eşleştirme listesi geçersiz veya çok büyük.";
inline constexpr const char* PROFILE_BAD_SETTINGS = "Ayar listesi geçersiz.";
inline constexpr const char* PROFILE_BAD_SOUNDS = "Özel ses listesi geçersiz veya çok büyük.";

// What an export is built from: a copy taken on the UI thread when the export starts.
struct ProfileSnapshot {
    Json actions = Json::array();
    Json mappings = Json::array();
    Json settings = Json::object();
};

// Where the exported sounds come from: the sound library's lookup, and the shipped sound
// folders whose files every receiver has already (never embedded).
struct ProfileSoundSource {
    std::function<std::optional<std::filesystem::path>(const std::string&)> resolve;
    std::vector<std::filesystem::path> shipped_dirs;
};

struct BuiltPayload {
    Json payload;
    std::size_t omitted_count = 0;
};

// The profile payload of the snapshot (actions, mappings, travelling settings, own sounds).
// app_version: the exporting program's version, carried as "app_version".
BuiltPayload build_profile_payload(const ProfileSnapshot& snapshot, const ProfileSoundSource& sounds,
                                   const Clock& clock, std::string_view app_version);

// A received profile once every value has been checked.
struct CleanProfile {
    Json actions = Json::array();
    Json mappings = Json::array();
    Json settings = Json::object();
    std::vector<std::pair<std::string, std::string>> sound_files;  // name -> bytes
    std::vector<std::string> omitted_sounds;
};

struct SanitizeResult {
    std::optional<CleanProfile> profile;
    std::string error;  // one of the five texts above when profile is empty
};

// Turns any received value into a clean profile, or refuses it with the failing check's text.
SanitizeResult sanitize_profile_payload(const Json& value, const Clock& clock);

// The received settings: only the travelling keys, each set or corrected to a safe value.
Json correct_profile_settings(const Json& settings);

enum class BlockedTermsPolicy { imported, kept, none };
const char* to_text(BlockedTermsPolicy policy);

// Decides whether the incoming blocked-terms list replaces the local one; adjusts `incoming`
// in place (its list reduced to distinct terms, or removed so the local list stays).
BlockedTermsPolicy apply_profile_blocked_terms_policy(Json& incoming, const Json& local_settings);

// Helpers shared with the sound installation and the tests.
// The part after the last "/" or "\".
std::string last_path_component(std::string_view name);
// The extension as a path library splits it (a leading dot starts no extension), lower-cased.
std::string profile_sound_extension(std::string_view name);
// False for names no sound file may carry on any system: NUL and control characters,
// Windows' reserved characters and device names, "." and "..", a trailing dot or blank.
bool is_safe_sound_file_name(std::string_view name);
// Standard Base64 with padding; strict decoding (nothing outside the alphabet, exact padding).
std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode_strict(std::string_view text);

}  // namespace krv::net
