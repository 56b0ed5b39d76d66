// The actions panel inside the running launcher: built with the dashboard, its test runs
// finished by the worker's completion, its deletions saved at once.
#include <QPushButton>
#include <cstdlib>

#include "launcher_fixture.h"
#include "ui/action_row.h"
#include "ui/actions_panel.h"

namespace {

// Runs the panel inside a whole launcher with three different actions: one with keys and a sound,
// one disabled, and one with neither, whose run has nothing to press or play.
class ActionsPanelLauncherTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        write_signin("yayinci@krv.local", service.password);
        write_state(R"json({
  "actions": [
    {"id": "a1", "name": "Gül Yağmuru", "enabled": true, "keys": "ctrl+1", "sound": "coin-pickup.mp3", "sound_volume": 80},
    {"id": "a2", "name": "Aslan Kükremesi", "enabled": false, "keys": "ctrl+shift+f5", "sound": "Ses Yok"},
    {"id": "a3", "name": "Sessiz Sahne", "enabled": true, "keys": "", "sound": "Ses Yok"}
  ],
  "mappings": [
    {"id": "m1", "trigger_type": "Takip", "action_id": "a3"},
    {"id": "m2", "trigger_type": "Paylaş", "action_id": "a1"}
  ]
})json");
        // The sign-in and the state are already written when the launcher is made, so its first
        // dashboard shows these actions.
        launcher = make();
        ASSERT_NE(launcher->dashboard(), nullptr) << diag.str();
    }
    krv::ui::ActionsPanel* panel() { return launcher->actions_ui().panel(); }
    krv::ui::ActionRow* row(std::size_t i) { return panel()->rows().at(i); }

    std::unique_ptr<krv::KorvaneLauncher> launcher;
};

TEST_F(ActionsPanelLauncherTest, TheDashboardShowsTheActionsAndATestRunEndsByTheWorker) {
    ASSERT_NE(panel(), nullptr);
    // The launcher puts the panel into the dashboard's own frame for actions.
    EXPECT_EQ(panel()->parentWidget(), launcher->dashboard()->actions_frame);
    ASSERT_EQ(panel()->rows().size(), 3u);
    EXPECT_EQ(row(1)->title_lbl->text(), "Aslan Kükremesi • DEVRE DIŞI");

    row(0)->test_btn->click();
    EXPECT_EQ(row(0)->test_btn->text(), "TEST 5 sn");
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "Gül Yağmuru testi 5 saniye sonra çalışacak.");
    // Takes a picture only when the variable is set. It shows the countdown, as the test is still
    // waiting at this point.
    if (const char* dir = std::getenv("KRV_SCREENSHOT_DIR")) {
        launcher->root().resize(1280, 780);
        pump(200);
        launcher->root().grab().save(QString(dir) + "/actions-panel.png");
    }
    // The same row's stop, then a test of the silent action that the worker ends.
    row(0)->stop_btn->click();
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "Aksiyon testi durduruldu.");
    row(2)->test_btn->click();
    // The countdown runs by itself here, with no tick(), so the first wait is longer than its 5
    // seconds. The second covers the worker's completion reaching the dashboard's note.
    ASSERT_TRUE(krv::testing::wait_for([&] { return row(2)->test_btn->text() == "ÇALIŞIYOR..."; }, 8));
    ASSERT_TRUE(krv::testing::wait_for(
        [&] { return launcher->dashboard()->note_lbl->text() == "Aksiyon testi tamamlandı."; }, 5));
    EXPECT_EQ(row(2)->test_btn->text(), "TEST ÇALIŞTIR");
    EXPECT_FALSE(row(2)->stop_btn->isEnabled());
}

// Row 2 is "a3", used by mapping "m1". Deleting it must take "m1" along and leave "m2", which
// belongs to "a1".
TEST_F(ActionsPanelLauncherTest, DeletingSavesWithoutTheActionsMappings) {
    row(2)->delete_btn->click();
    // The file is read straight after the click without any wait, so the save has to be finished
    // before the click returns.
    const krv::Json saved = krv::Json::parse(read(dir / "Korvane" / "launcher_config.json"));
    ASSERT_EQ(saved["actions"].size(), 2u);
    ASSERT_EQ(saved["mappings"].size(), 1u);
    EXPECT_EQ(saved["mappings"][0]["id"], "m2");
    EXPECT_EQ(panel()->rows().size(), 2u);
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(),
              "Aksiyon silindi. Bağlı eşleştirmeler ve bekleyen tetiklemeler temizlendi.");
}

}  // namespace
