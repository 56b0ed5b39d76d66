/*
 * Brings one audio file picked by the user into the user sound folder and selects it for a form.
 * The checks run in order: name type, measured length, free name, then the copy. The first that
 * fails ends the import through refuse(), before the target has been touched.
 */
#include "sound/sound_import.h"

#include <system_error>

#include "core/event_logs.h"
#include "core/utf8_path.h"
#include "sound/audio_duration.h"
#include "sound/sound_copy.h"
#include "sound/sound_names.h"

namespace krv::sound {

namespace fs = std::filesystem;

std::optional<std::string> SoundImporter::refuse(const char* message) {
    _messages.show_popup("Uyarı", message);
    return std::nullopt;
}

std::optional<std::string> SoundImporter::add_sound_file_for(SoundChoice& target, bool update_display) {
    const std::optional<fs::path> chosen =
        _dialog.choose_file(IMPORT_DIALOG_TITLE, IMPORT_FILTER_LABEL, IMPORT_FILTER_PATTERNS);
    if (!chosen || chosen->empty()) return std::nullopt;

    const std::string name = path_to_utf8(chosen->filename());
    if (!is_importable_sound_name(name)) return refuse(MSG_ONLY_WAV_MP3);

    const std::optional<double> seconds = get_audio_duration(*chosen);
    if (!seconds) return refuse(MSG_UNMEASURABLE);
    // Exactly 15.0 seconds still passes.
    if (*seconds > MAX_IMPORT_SECONDS) return refuse(MSG_TOO_LONG);

    const fs::path user_dir = _library.get_sound_dir();
    const fs::path destination = user_dir / path_from_utf8(name);
    std::error_code ec;
    // Only an early answer: an error here also reads as a free name, and the copy's own
    // target_exists result settles it.
    if (fs::exists(destination, ec)) return refuse(MSG_NAME_TAKEN);

    switch (copy_file_into_place(*chosen, destination)) {
        case CopyResult::copied:
            break;
        case CopyResult::target_exists:  // the start-up copy got there first
            return refuse(MSG_NAME_TAKEN);
        default:
            return refuse(MSG_COPY_FAILED);
    }

    // Reached only after a complete copy, so a failed import keeps the form's previous choice. The
    // choice takes the full name; just the button text is shortened.
    target.set_sound_choice(name);
    if (update_display) target.set_button_text(ellipsize(name, SOUND_BUTTON_TEXT_MAX));
    _messages.show_popup("Başarılı", MSG_IMPORTED);
    return name;
}

}  // namespace krv::sound
