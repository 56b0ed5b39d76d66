#pragma once
#include <optional>
#include <string>

#include "sound/sound_library.h"
#include "sound/sound_ui.h"

namespace krv::sound {

inline constexpr double MAX_IMPORT_SECONDS = 15.0;
inline constexpr int SOUND_BUTTON_TEXT_MAX = 32;

inline constexpr const char* IMPORT_DIALOG_TITLE = "Ses Dosyası Seç";
inline constexpr const char* IMPORT_FILTER_LABEL = "Audio";
inline constexpr const char* IMPORT_FILTER_PATTERNS = "*.wav;*.mp3";
inline constexpr const char* MSG_ONLY_WAV_MP3 = "Sadece WAV veya MP3 dosyası ekleyebilirsiniz.";
inline constexpr const char* MSG_UNMEASURABLE = "Ses süresi ölçülemedi. (MP3 için TagLib gerekli)";
inline constexpr const char* MSG_TOO_LONG = "Ses dosyası en fazla 15 saniye olabilir.";
inline constexpr const char* MSG_NAME_TAKEN = "Bu isimde bir ses dosyası zaten var.";
inline constexpr const char* MSG_COPY_FAILED = "Ses dosyası kopyalanamadı.";
inline constexpr const char* MSG_IMPORTED = "Ses dosyası eklendi ve seçildi. Dinle butonuyla kontrol edebilirsiniz.";

// Adds a file of the user's own to the user sound folder. UI thread.
class SoundImporter {
public:
    SoundImporter(const SoundLibrary& library, SoundFileDialog& dialog, SoundMessages& messages)
        : _library(library), _dialog(dialog), _messages(messages) {}

    // Asks for a file, checks it (type, length up to 15 s, no clash in the user folder),
    // copies it in and makes it the target's choice (and, with update_display, the button
    // text). Every refusal is a "Uyarı" popup. The new sound name, or nothing.
    std::optional<std::string> add_sound_file_for(SoundChoice& target, bool update_display = false);
    // The new-action form's import: its choice with the display updated.
    std::optional<std::string> add_sound_file(SoundChoice& new_action_form) {
        return add_sound_file_for(new_action_form, true);
    }

private:
    std::optional<std::string> refuse(const char* message);

    const SoundLibrary& _library;
    SoundFileDialog& _dialog;
    SoundMessages& _messages;
};

}  // namespace krv::sound
