// The dashboard and the windows it opens, reached through assistive technology's names and
// through Tab alone.
#include <QApplication>
#include <QLineEdit>
#include <algorithm>

#include "app/mappings_panel_controller.h"
#include "app/picker_windows.h"
#include "app/profile_transfer_controller.h"
#include "app/screen_navigator.h"
#include "support/keyboard_access.h"
#include "support/picker_finder.h"
#include "ui/action_editor_window.h"
#include "ui/action_row.h"
#include "ui/actions_panel.h"
#include "ui/app/launcher_fixture.h"
#include "ui/chat_reading_box.h"
#include "ui/dashboard.h"
#include "ui/mappings_panel.h"
#include "ui/profile_transfer_window.h"

namespace {

using krv::testing::accessible_name;
using krv::testing::unnamed_controls;

// Each test starts with a launcher that is already signed in and holds one action and one mapping,
// so the dashboard, an action row and the mapping cards are there to be read and tabbed through.
class AccessTest : public LauncherTest {
protected:
    void SetUp() override {
        // The base fixture comes first because the sign-in uses its service. Both files are
        // written before make(), so the launcher finds them as it starts and shows the dashboard
        // without a login step.
        LauncherTest::SetUp();
        write_signin("yayinci@krv.local", service.password);
        write_state(R"json({
  "actions": [{"id": "a1", "name": "Gül Yağmuru", "enabled": true, "keys": "ctrl+1", "sound": "Ses Yok"}],
  "mappings": [{"id": "m1", "trigger_type": "Takip", "action_id": "a1"}]
})json");
        launcher = make();
        // A fatal failure in SetUp skips the test body, so the tests can use the dashboard without
        // checking it again.
        ASSERT_NE(launcher->dashboard(), nullptr) << diag.str();
    }
    void TearDown() override {
        // Windows a failed test left open are closed here. The root window is left out, since it
        // belongs to the launcher, which is released below.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w != &launcher->root()) w->close();
        }
        pump(5);
        // The launcher goes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        launcher.reset();
        LauncherTest::TearDown();
    }

    // These ask the launcher at each call, so a panel rebuilt during a test is not reached through
    // an old pointer.
    krv::ui::Dashboard* dashboard() { return launcher->dashboard(); }
    krv::ui::ChatReadingBox* box() { return launcher->chat_reading_box(); }
    krv::ui::ActionsPanel* actions() { return launcher->actions_ui().panel(); }
    krv::ui::MappingsPanel* mappings() { return launcher->mappings_panel().panel(); }

    std::unique_ptr<krv::KorvaneLauncher> launcher;
};

// Two strengths of check: every control of a window must have some name, and eight chosen
// dashboard controls must have exactly the name listed. Each window is closed before the next one
// is opened.
TEST_F(AccessTest, EveryControlOfTheDashboardAndOfTheWindowsItOpensHasAName) {
    EXPECT_EQ(unnamed_controls(dashboard()), QStringList{});
    // Controls with a text are read by it; the wordless ones by their Turkish names.
    const std::pair<QWidget*, const char*> names[] = {
        {dashboard()->conn_btn, "BAĞLAN"},
        {box()->tts_enable_chk, "Aktif Et"},
        {dashboard()->u_entry, "Canlı yayın kullanıcı adı"},
        {box()->tts_volume, "Ses seviyesi"},
        {box()->tts_rate_slider, "Konuşma hızı"},
        {box()->tts_pitch_slider, "Ses tonu"},
        {actions()->new_action_name, "Aksiyon adı"},
        {mappings()->like_min_entry, "Minimum beğeni"},
    };
    for (const auto& [widget, name] : names) {
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(accessible_name(widget), QString::fromUtf8(name));
    }

    // SetUp stores one action, so row 0 is its row.
    actions()->rows().at(0)->edit_btn->click();
    krv::ui::ActionEditorWindow* editor = nullptr;
    // The click returns no window, so the editor is looked for among the top-level widgets. Hidden
    // ones are passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<krv::ui::ActionEditorWindow*>(w); e && e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(unnamed_controls(editor), QStringList{});
    editor->close();

    launcher->profile_transfer().open_profile_transfer_modal();
    ASSERT_NE(launcher->profile_transfer().window(), nullptr);
    EXPECT_EQ(unnamed_controls(launcher->profile_transfer().window()), QStringList{});
    launcher->profile_transfer().window()->close();

    // Each name serves twice, to find the open picker and to label a failure. The callbacks are
    // empty because nothing is picked.
    const std::pair<const char*, std::function<void()>> pickers[] = {
        {"gift_picker", [&] { launcher->pickers().open_gift_picker_window([](const std::string&) {}); }},
        {"action_picker", [&] { launcher->pickers().open_action_picker_window([](const std::string&) {}); }},
        {"key_picker", [&] { launcher->pickers().open_key_picker_window([](const std::string&) {}, true); }},
        {"sound_picker", [&] { launcher->pickers().open_sound_picker_window_for([](const std::string&) {}); }},
    };
    for (const auto& [name, open] : pickers) {
        open();
        QWidget* picker = krv::testing::find_open_picker(name);
        ASSERT_NE(picker, nullptr) << name;
        pump(100);  // a first batch of rows
        EXPECT_EQ(unnamed_controls(picker), QStringList{}) << name;
        picker->close();
    }
}

TEST_F(AccessTest, TabGoesThroughThePanelsInReadingOrderAlsoAfterTheMiddleOneIsRebuilt) {
    // Every change of the actions rebuilds the middle panel after the other two were built.
    launcher->screens().build_actions_panel();
    ASSERT_TRUE(krv::testing::make_active(&launcher->root()));

    krv::ui::Dashboard* d = dashboard();
    QWidget* gift = mappings()->gift_select_btn;
    // The gift card's action selector: built before the gift selector, shown below it.
    QWidget* gift_action = nullptr;
    // From two parents above the gift selector, the first push button that is neither the selector
    // itself nor labelled EŞLEŞTİR is taken.
    for (auto* b : gift->parentWidget()->parentWidget()->findChildren<QPushButton*>()) {
        if (b != gift && b->text() != "EŞLEŞTİR" && !gift_action) gift_action = b;
    }
    ASSERT_NE(gift_action, nullptr);
    const std::vector<QWidget*> reading_order = {
        d->u_entry,
        d->conn_btn,
        d->logout_btn,
        box()->tts_enable_chk,
        box()->tts_pitch_slider,
        actions()->profile_transfer_btn,
        actions()->new_action_name,
        actions()->keys_toggle,
        actions()->add_action_btn,
        actions()->rows().at(0)->edit_btn,
        gift,
        gift_action,
        mappings()->like_min_entry,
    };
    const std::vector<QWidget*> stops = krv::testing::tab_stops(d->u_entry, 300);
    std::vector<long> places;
    // A control's place is its index among the stops. One that Tab never reached gets
    // stops.size(): with 40 stops its place is 40, and the check 40 < 40 below fails.
    for (QWidget* w : reading_order) places.push_back(std::find(stops.begin(), stops.end(), w) - stops.begin());
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_LT(places[i], static_cast<long>(stops.size()))
            << "never reached: " << accessible_name(reading_order[i]).toStdString();
        // Comparing neighbours is enough to prove the whole order, and other stops may lie between
        // them. Places 3, 7, 5 would fail at the third control, since 7 < 5 is false.
        if (i > 0) {
            EXPECT_LT(places[i - 1], places[i]) << accessible_name(reading_order[i - 1]).toStdString() << " / "
                                                << accessible_name(reading_order[i]).toStdString();
        }
    }
}

}  // namespace
