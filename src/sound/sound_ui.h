#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace krv::sound {

// What the sound parts need from the front end. UI thread only.
class SoundMessages {
public:
    virtual ~SoundMessages() = default;
    // Modal popup with "Tamam".
    virtual void show_popup(const std::string& title, const std::string& message) = 0;
    // The dashboard's self-clearing notice line.
    virtual void notify(const std::string& text) = 0;
};

class SoundFileDialog {
public:
    virtual ~SoundFileDialog() = default;
    // A file-open dialog with one file-type entry; nothing when the user cancels.
    virtual std::optional<std::filesystem::path> choose_file(const std::string& title, const std::string& filter_label,
                                                             const std::string& patterns) = 0;
};

// A form's sound choice and the button that shows it.
class SoundChoice {
public:
    virtual ~SoundChoice() = default;
    virtual void set_sound_choice(const std::string& name) = 0;
    virtual void set_button_text(const std::string& text) = 0;
};

}  // namespace krv::sound
