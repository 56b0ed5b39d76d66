/*
 * Joins the panel's controllers to the action rig, so that tests click widgets and read what
 * reached the state, the pickers and the queue. The panel is built into one frame by SetUp, by
 * show_actions() and by the view's rebuild hook. Since a build replaces the panel, panel() and
 * row() ask the controller each time.
 */
#pragma once
// The actions panel and its edit window over the action rig (manual clock, real queue and
// worker), a sound library in temporary folders and recording pickers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/action_editor_controller.h"
#include "app/actions_panel_controller.h"
#include "support/recording_pickers.h"
#include "unit/actions/action_rig.h"
#include "unit/sound/sound_fakes.h"

namespace krv::testing {

class PanelTest : public ::testing::Test, public ActionRig {
protected:
    PanelTest() : ActionRig("panel") {
        frame.setLayout(new QVBoxLayout);
        frame.resize(420, 900);
        view.on_rebuild = [this] { controller.build(&frame); };
    }
    void SetUp() override { controller.build(&frame); }

    ui::ActionsPanel* panel() { return controller.panel(); }
    ui::ActionRow* row(std::size_t i) {
        // An index past the end gives null, which a test can assert on.
        auto rows = panel()->rows();
        return i < rows.size() ? rows[i] : nullptr;
    }
    // Sets the list and shows it.
    void show_actions(Json actions, Json mappings = Json::array()) {
        set(std::move(actions), std::move(mappings));
        controller.build(&frame);
    }
    void add(const std::string& name) {
        panel()->new_action_name->setText(QString::fromStdString(name));
        panel()->add_action_btn->click();
    }

    // Members are built in this order and destroyed in reverse. The later ones hold references to
    // the earlier ones, so controller, whose callback uses editor and frame, has to stay last.
    sound::testing::SoundWorld sounds;
    sound::testing::ScriptedDialog dialog;
    sound::SoundPreview preview{sounds.library, nullptr, nullptr, sounds.messages};
    sound::SoundImporter importer{sounds.library, dialog, sounds.messages};
    RecordingPickers pickers;
    std::vector<std::string> profile_opened;
    QWidget frame;
    ActionEditorController editor{{commands, preview, importer, pickers}};
    ActionsPanelController controller{{state, commands, tests, sounds.library, preview, importer, pickers,
                                       [this] { profile_opened.push_back("open"); },
                                       [this](const Json& a) { editor.open_action_modal(a, &frame); }}};
};

}  // namespace krv::testing
