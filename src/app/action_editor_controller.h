#pragma once
#include <QPointer>
#include <functional>

#include "app/picker_windows.h"
#include "sound/sound_import.h"
#include "sound/sound_preview.h"
#include "triggers/action_commands.h"
#include "ui/action_editor_window.h"

namespace krv {

// The "Aksiyon Düzenle" window of one action: opens it, saves it through the action
// commands and closes it (stopping any preview). UI thread only.
class ActionEditorController {
public:
    struct Deps {
        ActionCommands& commands;
        sound::SoundPreview& preview;
        sound::SoundImporter& importer;
        PickerWindows& pickers;
    };

    explicit ActionEditorController(Deps deps) : _p(std::move(deps)) {}

    void open_action_modal(const Json& action, QWidget* parent);
    ui::ActionEditorWindow* window() const { return _window.data(); }

private:
    void _save(const Json& action);

    Deps _p;
    QPointer<ui::ActionEditorWindow> _window;
};

}  // namespace krv
