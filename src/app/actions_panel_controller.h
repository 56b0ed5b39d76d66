#pragma once
#include <QPointer>
#include <functional>

#include "app/picker_windows.h"
#include "sound/sound_import.h"
#include "sound/sound_library.h"
#include "sound/sound_preview.h"
#include "state/state_store.h"
#include "triggers/action_commands.h"
#include "triggers/action_tests.h"
#include "ui/actions_panel.h"

class QWidget;

namespace krv {

// The actions panel in the running program: builds it from the action list and hands its
// controls to the action commands, the test runs, the sound library, the previews and the
// pickers. UI thread only.
class ActionsPanelController {
public:
    struct Deps {
        const StateStore& state;
        ActionCommands& commands;
        ActionTests& tests;
        const sound::SoundLibrary& library;
        sound::SoundPreview& preview;
        sound::SoundImporter& importer;
        PickerWindows& pickers;
        std::function<void()> open_profile_transfer_modal;
        std::function<void(const Json&)> open_action_modal;
    };

    explicit ActionsPanelController(Deps deps) : _p(std::move(deps)) {}

    // Replaces everything inside the panel frame with a panel built from the action list.
    void build(QWidget* actions_frame);
    // Shows the form's key and sound sections as their check boxes say.
    void toggle_action_fields();
    void add_action_from_form();

    ui::ActionsPanel* panel() const { return _panel.data(); }

private:
    ui::ActionsPanelCommands _commands();

    Deps _p;
    QPointer<ui::ActionsPanel> _panel;
};

}  // namespace krv
