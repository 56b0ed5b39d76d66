#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/profile_payload.h"

namespace krv::net {

// The sound folders as the installation sees them.
struct ProfileSoundFolders {
    std::filesystem::path user_sound_dir;  // the only folder written
    // The file a sound name plays from (every sound folder, in lookup order), or nothing.
    std::function<std::optional<std::filesystem::path>(const std::string&)> resolve;
};

struct InstallResult {
    std::size_t written = 0;  // sound files written
    std::size_t missing = 0;  // actions whose sound was not found (now "Ses Yok")
};

// Writes the received sound files into the user sound folder, each through a temporary file
// moved into place only while its name is free, and points the profile's actions at them.
// A name already held with the same bytes counts as installed; one held with other bytes gets
// "{stem}-aktarim-{sha256 prefix}{ext}". Never writes outside the user sound folder, never
// replaces a file.
InstallResult install_profile_sounds(CleanProfile& profile, const ProfileSoundFolders& folders);

// "{stem}-aktarim-{first 10 hex digits of SHA-256}{ext}", the stem cut so the name stays short.
std::string profile_renamed_sound_name(std::string_view name, std::string_view bytes);

// Whether `name` is the name of a temporary file the installation writes a received sound to
// (".krv-profile-" and 16 hex digits).
bool is_profile_sound_temporary(const std::filesystem::path& name);

// True when the file holds exactly these bytes (reads at most one byte more than they have).
bool file_holds_bytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace krv::net
