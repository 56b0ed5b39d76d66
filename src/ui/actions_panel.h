#pragma once
#include <QFrame>
#include <functional>
#include <string>
#include <vector>

#include "sound/sound_ui.h"
#include "state/records.h"
#include "ui/action_row.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace krv::ui {

// What the panel's own controls ask for (the rows have their own commands).
struct ActionsPanelCommands {
    std::function<void()> open_profile_transfer_modal;
    std::function<void(bool)> set_all_actions_enabled;
    std::function<void()> toggle_action_fields;
    std::function<void()> open_key_picker_window;
    std::function<void()> open_sound_picker_window;
    std::function<void()> add_sound_file;
    std::function<void()> play_sound_preview;
    std::function<void(int)> on_action_volume_change;
    std::function<void()> add_action_from_form;
    ActionRowCommands rows;
};

// The actions panel's content: title, profile-sharing button, the two all-on/all-off
// buttons, the new-action form and the list with one row per action. Built whole; a
// rebuild replaces it. The form is its sound choice for the sound import.
class ActionsPanel final : public QWidget, public sound::SoundChoice {
    Q_OBJECT
public:
    ActionsPanel(QWidget* parent, const Json& actions, ActionsPanelCommands commands);

    // The selection and the text shown on the sound button (cut to 32 characters).
    void set_sound_choice(const std::string& name) override { sound_select_var = name; }
    void set_button_text(const std::string& text) override;

    bool use_keys_var() const;
    bool use_sound_var() const;
    // The form's two sections shown as their check boxes say.
    void show_sections(bool keys, bool sound);
    std::vector<ActionRow*> rows() const { return _rows; }

    QLabel* actions_title_lbl = nullptr;
    QPushButton* profile_transfer_btn = nullptr;
    QPushButton* enable_all_btn = nullptr;
    QPushButton* disable_all_btn = nullptr;
    QFrame* new_action_form = nullptr;
    QLineEdit* new_action_name = nullptr;
    QCheckBox* keys_toggle = nullptr;
    QWidget* keys_frame = nullptr;
    QLineEdit* new_action_keys = nullptr;
    QLabel* key_list_label = nullptr;
    QPushButton* key_combo_btn = nullptr;
    QCheckBox* sound_toggle = nullptr;
    QWidget* sound_frame = nullptr;
    QLabel* new_action_sound_lbl = nullptr;
    QPushButton* new_action_sound_btn = nullptr;
    QWidget* sound_file_actions = nullptr;
    QPushButton* add_sound_btn = nullptr;
    QPushButton* listen_sound_btn = nullptr;
    QLabel* new_action_volume_lbl = nullptr;
    QSlider* new_action_volume = nullptr;
    QPushButton* add_action_btn = nullptr;
    QScrollArea* actions_list = nullptr;
    std::string sound_select_var = NO_SOUND;

private:
    void _build_form(QVBoxLayout* layout);
    void _build_list(QVBoxLayout* layout, const Json& actions);

    ActionsPanelCommands _commands;
    std::vector<ActionRow*> _rows;
};

}  // namespace krv::ui
