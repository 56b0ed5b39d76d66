#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace krv::sound {

inline constexpr const char* SOUND_PACK_FOLDER = "KRV vantro sesler";
inline constexpr const char* SOUND_EFFECTS_FOLDER = "ses-efektler";

// The file's extension (after the last dot of its name), lower-cased: "a.MP3" -> ".mp3".
std::string lower_extension(const std::filesystem::path& path);

// Listing and copying: ".wav", ".mp3", ".mpeg" or ".mp3.mpeg", in any case.
bool is_accepted_sound_name(std::string_view name);
// Importing: the extension is ".wav" or ".mp3", in any case.
bool is_importable_sound_name(std::string_view name);
// Played on the music stream: ".mp3", ".mp3.mpeg" or ".mpeg"; everything else is WAV-type.
bool is_mp3_type_name(std::string_view name);
// "" or "Ses Yok": no sound.
bool is_no_sound(std::string_view name);

}  // namespace krv::sound
