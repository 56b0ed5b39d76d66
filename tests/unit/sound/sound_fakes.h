/*
 * Replaces the popups, the file dialog and the sound selection of the front end with plain
 * structs, so tests can set the answers beforehand and read what was shown afterwards. It also
 * bundles a sound library, a UI task queue and the action audio record over one temporary folder
 * for tests that need them together.
 */
#pragma once
// Recorders standing in for the front end in the sound tests.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sstream>

#include "core/ui_task_queue.h"
#include "sound/action_audio.h"
#include "sound/sound_library.h"
#include "sound/sound_ui.h"
#include "unit/sound/sound_test_files.h"

namespace krv::sound::testing {

struct RecordingMessages : SoundMessages {
    std::vector<std::pair<std::string, std::string>> popups;
    std::vector<std::string> notices;
    void show_popup(const std::string& title, const std::string& message) override {
        popups.emplace_back(title, message);
    }
    void notify(const std::string& text) override { notices.push_back(text); }
};

struct ScriptedDialog : SoundFileDialog {
    // Returned for each request until changed; nullopt plays a cancelled dialog.
    std::optional<std::filesystem::path> answer;
    std::vector<std::string> asked;  // title | label | patterns
    std::optional<std::filesystem::path> choose_file(const std::string& title, const std::string& label,
                                                     const std::string& patterns) override {
        asked.push_back(title + "|" + label + "|" + patterns);
        return answer;
    }
};

struct RecordingChoice : SoundChoice {
    std::string choice = "Ses Yok";
    std::string button_text;
    void set_sound_choice(const std::string& name) override { choice = name; }
    void set_button_text(const std::string& text) override { button_text = text; }
};

// A sound library over empty temporary folders, with the UI side recorded.
struct SoundWorld {
    // Declared first because the members below build their paths from it, and destroyed last for
    // the same reason.
    TempDir root;
    std::filesystem::path user = root.path() / "data" / "ses-efektler";
    // The working-directory callback captures `this`, so a SoundWorld must stay where it was
    // built; a copy's library could still call into the old object.
    SoundLibrary library{
        AppPaths::for_folders(root.path() / "program", root.path() / "resources", root.path() / "data"),
        [this] { return root.path() / "cwd"; }};
    std::ostringstream diagnostics;
    UiTaskQueue ui{diagnostics};
    RecordingMessages messages;
    ActionAudio action_audio;
};

}  // namespace krv::sound::testing
