/*
 * Classifies sound names by their ending, which decides what is listed, what may be imported and
 * which way a file is played. Case is folded for ASCII letters only, which is enough for these
 * endings.
 */
#include "sound/sound_names.h"

#include <filesystem>

#include "core/ascii_text.h"
#include "core/utf8_path.h"
#include "state/records.h"

namespace krv::sound {

namespace {

bool ends_with_folded(std::string_view name, std::string_view suffix) {
    // The size test must come first, or the subtraction would wrap around. Only the name is
    // folded, so suffixes must be passed in lower case.
    return name.size() >= suffix.size() && ascii_lower(name.substr(name.size() - suffix.size())) == suffix;
}

}  // namespace

bool is_accepted_sound_name(std::string_view name) {
    // ".mp3.mpeg" ends in ".mpeg", so it needs no test of its own.
    return ends_with_folded(name, ".wav") || ends_with_folded(name, ".mp3") || ends_with_folded(name, ".mpeg");
}

std::string lower_extension(const std::filesystem::path& path) {
    return ascii_lower(path_to_utf8(path.extension()));
}

bool is_importable_sound_name(std::string_view name) {
    // Only the last extension counts: "a.mp3.mpeg" gives ".mpeg" and is refused here, though it is
    // an accepted name.
    const std::string ext = lower_extension(path_from_utf8(name));
    return ext == ".wav" || ext == ".mp3";
}

bool is_mp3_type_name(std::string_view name) {
    return ends_with_folded(name, ".mp3") || ends_with_folded(name, ".mpeg");
}

bool is_no_sound(std::string_view name) {
    return name.empty() || name == NO_SOUND;
}

}  // namespace krv::sound
