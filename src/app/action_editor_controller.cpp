/*
 * Opens the editing window of one action and connects its buttons to the pickers, the sound
 * importer, the preview and the action commands. _window is a QPointer, which becomes null when Qt
 * destroys the window, so the code tests it before use.
 */
#include "app/action_editor_controller.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>

namespace krv {

void ActionEditorController::open_action_modal(const Json& action, QWidget* parent) {
    if (!action.is_object()) return;
    ui::ActionEditorCommands c;
    c.open_key_picker = [this] {
        // The picker can answer after this window is gone, or after another has taken its place in
        // _window; the captured pointer keeps the answer tied to the window that asked.
        QPointer<ui::ActionEditorWindow> w = _window;
        _p.pickers.open_key_picker_window(
            [w](const std::string& keys) {
                if (w) w->keys_entry->setText(QString::fromStdString(keys));
            },
            true);
    };
    c.open_sound_picker = [this] {
        QPointer<ui::ActionEditorWindow> w = _window;
        _p.pickers.open_sound_picker_window_for([w](const std::string& name) {
            if (w) w->set_sound_choice(name);
        });
    };
    c.add_sound_file = [this] {
        if (_window) _p.importer.add_sound_file_for(*_window);
    };
    c.play_sound_preview = [this] {
        if (_window) _p.preview.play_sound_preview(_window->sound_selection());
    };
    c.on_action_volume_change = [this](int value) { _p.preview.on_action_volume_change(value); };
    // The action is captured by value because the save happens after this call has returned, when
    // the caller's reference may no longer hold.
    c.save = [this, action] { _save(action); };
    c.on_close = [this] { _p.preview.stop_sound_preview(); };
    _window = new ui::ActionEditorWindow(parent, action, std::move(c));
    _window->show();
}

void ActionEditorController::_save(const Json& action) {
    if (!_window) return;
    ActionForm form;
    form.name = _window->name_entry->text().toStdString();
    form.use_keys = _window->keys_chk->isChecked();
    form.keys = _window->keys_entry->text().toStdString();
    form.use_sound = _window->sound_chk->isChecked();
    form.sound = _window->sound_selection();
    form.volume = _window->volume_slider->value();
    // When the commands return false the window stays open with what the user typed.
    if (_p.commands.save_action_edit(action, form)) _window->close();
}

}  // namespace krv
