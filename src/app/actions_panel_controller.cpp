/*
 * Builds the actions panel and connects it to the action commands, tests, pickers and sound tools.
 * build() replaces the whole panel from the current state, so it can run repeatedly, also while a
 * command from the old panel is still being handled. For that reason _panel is tested before use,
 * and callbacks that answer later hold their own guarded pointer to the panel.
 */
#include "app/actions_panel_controller.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "core/event_logs.h"
#include "ui/layout_clear.h"

namespace krv {

void ActionsPanelController::build(QWidget* actions_frame) {
    if (!actions_frame) return;
    auto* layout = qobject_cast<QVBoxLayout*>(actions_frame->layout());
    if (!layout) return;
    // The old panel may be the sender of the click that asked for this rebuild; it goes later.
    // The list keeps its scroll position across the rebuild.
    const int kept = _panel ? _panel->actions_list->verticalScrollBar()->value() : 0;
    ui::clear_layout(layout);
    // Takes a copy of the list, so the widgets are built after the read has finished.
    const Json actions = _p.state.read([](const StateStore::Collections& c) { return c.actions; });
    _panel = new ui::ActionsPanel(actions_frame, actions, _commands());
    layout->addWidget(_panel, 1);
    toggle_action_fields();
    _panel->show();
    // A scroll bar clamps its value to its current range. Until the pending layout requests are
    // handled the new list may have no range yet, and the kept position would be cut down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the list's height
    _panel->actions_list->verticalScrollBar()->setValue(kept);
}

// The callbacks capture this controller, so it must outlive the panels that hold them.
ui::ActionsPanelCommands ActionsPanelController::_commands() {
    ui::ActionsPanelCommands c;
    c.open_profile_transfer_modal = _p.open_profile_transfer_modal;
    c.set_all_actions_enabled = [this](bool on) { _p.commands.set_all_actions_enabled(on); };
    c.toggle_action_fields = [this] { toggle_action_fields(); };
    c.open_key_picker_window = [this] {
        // If the panel is rebuilt while the picker is open, the pick is dropped instead of landing
        // in the new form.
        QPointer<ui::ActionsPanel> panel = _panel;
        _p.pickers.open_key_picker_window(
            [panel](const std::string& keys) {
                if (panel) panel->new_action_keys->setText(QString::fromStdString(keys));
            },
            false);
    };
    c.open_sound_picker_window = [this] {
        QPointer<ui::ActionsPanel> panel = _panel;
        _p.pickers.open_sound_picker_window_for([panel](const std::string& name) {
            if (!panel) return;
            panel->set_sound_choice(name);
            // Just the button shows the shortened name; the choice above keeps the full one, which
            // the form and the preview use.
            panel->set_button_text(ellipsize(name, sound::SOUND_BUTTON_TEXT_MAX));
        });
    };
    c.add_sound_file = [this] {
        if (_panel) _p.importer.add_sound_file(*_panel);
    };
    c.play_sound_preview = [this] {
        if (_panel) _p.preview.play_sound_preview(_panel->sound_select_var);
    };
    c.on_action_volume_change = [this](int value) { _p.preview.on_action_volume_change(value); };
    c.add_action_from_form = [this] { add_action_from_form(); };
    c.rows.toggle_action_enabled = [this](const Json& a) { _p.commands.toggle_action_enabled(a); };
    c.rows.test_action_with_delay = [this](const Json& a, ui::ActionRow* row) {
        // A missing row is passed on as null buttons.
        _p.tests.test_action_with_delay(a, row ? row->test_buttons() : nullptr);
    };
    c.rows.stop_action_test = [this](const Json& a) { _p.tests.stop_action_test(a); };
    c.rows.open_action_modal = _p.open_action_modal;
    c.rows.delete_action = [this](const Json& a) { _p.commands.delete_action(a); };
    return c;
}

// Shows the form sections that match the two check boxes. With sound on, a choice that is no
// longer in the library is replaced: "a.wav" with files "b.wav" and "c.wav" becomes "b.wav", and
// with no files it becomes NO_SOUND. With sound off the choice is left alone.
void ActionsPanelController::toggle_action_fields() {
    if (!_panel) return;
    const bool sound = _panel->use_sound_var();
    if (sound) {
        const std::vector<std::string> files = _p.library.get_sound_files();
        if (std::find(files.begin(), files.end(), _panel->sound_select_var) == files.end()) {
            _panel->set_sound_choice(files.empty() ? std::string(NO_SOUND) : files.front());
        }
        _panel->set_button_text(ellipsize(_panel->sound_select_var, sound::SOUND_BUTTON_TEXT_MAX));
    }
    _panel->show_sections(_panel->use_keys_var(), sound);
}

void ActionsPanelController::add_action_from_form() {
    if (!_panel) return;
    ActionForm form;
    form.name = _panel->new_action_name->text().toStdString();
    form.use_keys = _panel->use_keys_var();
    form.keys = _panel->new_action_keys->text().toStdString();
    form.use_sound = _panel->use_sound_var();
    form.sound = _panel->sound_select_var;
    form.volume = _panel->new_action_volume->value();
    // Adding an action can rebuild the panel during the call, so afterwards _panel is tested again
    // and its rows are counted anew. Going from 3 rows to 4 scrolls to the last one; if the count
    // stays at 3, nothing scrolls.
    const std::size_t before = _panel->rows().size();
    _p.commands.add_action_from_form(form);
    // A new action's row is the last one: scrolled into view.
    if (_panel && _panel->rows().size() > before) _panel->actions_list->ensureWidgetVisible(_panel->rows().back());
}

}  // namespace krv
