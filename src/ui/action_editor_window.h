#pragma once
#include <QDialog>
#include <functional>
#include <string>

#include "sound/sound_ui.h"
#include "state/records.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace krv::ui {

struct ActionEditorCommands {
    std::function<void()> open_key_picker;
    std::function<void()> open_sound_picker;
    std::function<void()> add_sound_file;
    std::function<void()> play_sound_preview;
    std::function<void(int)> on_action_volume_change;
    std::function<void()> save;
    // The close step (the window's close control, or a save that succeeded).
    std::function<void()> on_close;
};

// "Aksiyon Düzenle": a modal window, 520 × 640, with the name, a key card and a sound card.
// Destroys itself when closed. It is its own sound choice (the selection, shown in full).
class ActionEditorWindow final : public QDialog, public sound::SoundChoice {
    Q_OBJECT
public:
    ActionEditorWindow(QWidget* parent, const Json& action, ActionEditorCommands commands);

    void set_sound_choice(const std::string& name) override;
    void set_button_text(const std::string&) override {}  // the button shows the selection whole

    std::string sound_selection() const { return _sound_selection; }

    QLineEdit* name_entry = nullptr;
    QCheckBox* keys_chk = nullptr;
    QWidget* keys_section = nullptr;
    QLineEdit* keys_entry = nullptr;
    QPushButton* key_pick_btn = nullptr;
    QCheckBox* sound_chk = nullptr;
    QWidget* sound_section = nullptr;
    QPushButton* sound_btn = nullptr;
    QPushButton* add_sound_btn = nullptr;
    QPushButton* listen_btn = nullptr;
    QSlider* volume_slider = nullptr;
    QPushButton* save_btn = nullptr;

    // Every way the window closes (its close control, Escape, a successful save) ends here.
    void done(int result) override;

private:
    QWidget* _card(QWidget* parent, const char* title, QCheckBox** check, QWidget** section);

    ActionEditorCommands _commands;
    std::string _sound_selection;
};

}  // namespace krv::ui
