/*
 * Follows a test run from a row's button through its countdown to its end, and edits actions in
 * their window. The countdown moves only by tick() on the manual clock, while the run itself
 * happens on the worker, so its end is awaited with settle(). Saving and deleting rebuild the
 * panel, so rows are fetched again with row(). Old panels and closed windows are deleted later by
 * Qt, and tests that check they are gone send the deferred deletes themselves.
 */
#include <QDialog>
#include <fstream>

#include "panel_rig.h"
#include "support/keyboard_access.h"
#include "support/qt_wait.h"

namespace krv {
namespace {

using namespace krv::testing;

class TestRunsTest : public PanelTest {
protected:
    // The base SetUp is not called, because show_actions() builds the panel itself.
    void SetUp() override {
        show_actions(Json::array({make_action_record("a", "Gül", true, "ctrl+1", NO_SOUND, 80),
                                  make_action_record("b", "Kalp", true, "ctrl+2", NO_SOUND, 80)}));
    }
    // The test button's text after each countdown second.
    std::vector<std::string> count_down(ui::ActionRow* r, int seconds) {
        // The text before the first tick is included, so 5 seconds give six texts. The row is a
        // plain pointer and must not be replaced by a rebuild meanwhile.
        std::vector<std::string> texts{r->test_btn->text().toStdString()};
        for (int i = 0; i < seconds; ++i) {
            tick(1.0);
            texts.push_back(r->test_btn->text().toStdString());
        }
        return texts;
    }
};

TEST_F(TestRunsTest, TheRowCountsDownRunsAndComesBack) {
    // The run is held in its sound until the test has looked at it: an instant run's completion
    // could otherwise reach the UI within the countdown's last pass on a busy machine.
    show_actions(Json::array({make_action_record("a", "Gül", true, "ctrl+1", "gul.mp3", 80),
                              make_action_record("b", "Kalp", true, "ctrl+2", NO_SOUND, 80)}));
    sound.hold = true;
    row(0)->test_btn->click();
    EXPECT_TRUE(row(0)->stop_btn->isEnabled());
    EXPECT_FALSE(row(0)->test_btn->isEnabled());
    EXPECT_EQ(count_down(row(0), 5), (std::vector<std::string>{"TEST 5 sn", "TEST 4 sn", "TEST 3 sn", "TEST 2 sn",
                                                               "TEST 1 sn", "ÇALIŞIYOR..."}));
    // A second row is refused while the test is under way.
    row(1)->test_btn->click();
    // The refused row keeps its usual text, and the first test goes on.
    EXPECT_EQ(notice_view.shown.back(), "Zaten bir aksiyon testi bekliyor.");
    EXPECT_EQ(row(1)->test_btn->text(), "TEST ÇALIŞTIR");
    ASSERT_TRUE(settle([&] { return sound.playing.load(); }));
    EXPECT_EQ(row(0)->test_btn->text(), "ÇALIŞIYOR...");
    sound.hold = false;
    ASSERT_TRUE(settle([&] { return !tests.test_active(); }));
    EXPECT_EQ(row(0)->test_btn->text(), "TEST ÇALIŞTIR");
    EXPECT_TRUE(row(0)->test_btn->isEnabled());
    EXPECT_FALSE(row(0)->stop_btn->isEnabled());
    EXPECT_EQ(notice_view.shown.back(), "Aksiyon testi tamamlandı.");
    // The keys go down in order and come up in reverse, and the sound starts only after the last
    // key is released.
    EXPECT_EQ(keys.events(), (std::vector<std::string>{"down:ctrl", "down:1", "up:1", "up:ctrl", "sound:gul.mp3"}));
}

TEST_F(TestRunsTest, ARebuildDuringTheCountdownLeavesTheOldButtonsAndTheTestGoesOn) {
    row(0)->test_btn->click();
    tick(2.0);
    // A QPointer turns null when its button is destroyed, which a plain pointer could not show.
    QPointer<QPushButton> old_test = row(0)->test_btn;
    controller.build(&frame);  // e.g. an action added meanwhile
    pump(0);                   // the old panel is destroyed
    // Objects given to deleteLater() wait for a DeferredDelete event. Sending it here destroys
    // them at once, so the check below doesn't depend on the event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old_test.isNull());
    EXPECT_EQ(row(0)->test_btn->text(), "TEST ÇALIŞTIR");
    EXPECT_FALSE(row(0)->stop_btn->isEnabled());
    // With the 2 seconds before the rebuild this makes the full 5, so the countdown ends and the
    // run starts without its old row.
    tick(3.0);
    EXPECT_EQ(row(0)->test_btn->text(), "TEST ÇALIŞTIR");  // the new row is not the test's
    ASSERT_TRUE(settle([&] { return !tests.test_active(); }));
    EXPECT_EQ(notice_view.shown.back(), "Aksiyon testi tamamlandı.");
    // Two keys down and two up. The action has no sound, so there is no fifth event.
    EXPECT_EQ(keys.events().size(), 4u);
}

TEST_F(TestRunsTest, DeletingDuringTheCountdownCancelsTheTest) {
    row(0)->test_btn->click();
    tick(1.0);
    row(0)->delete_btn->click();
    // The countdown finds out at its next second that the action is gone, and cancels the test
    // there.
    tick(1.0);
    EXPECT_EQ(notice_view.shown.back(), "TEST İPTAL — Aksiyon kullanılamıyor.");
    EXPECT_FALSE(tests.test_active());
    // 7 seconds have now passed, well beyond the countdown of 5, and the worker was never started.
    tick(5.0);
    EXPECT_FALSE(worker.worker_started());
}

TEST_F(TestRunsTest, StopFromTheRowDuringTheCountdown) {
    row(0)->test_btn->click();
    tick(1.0);
    // A click on a disabled button does nothing in Qt, so the button is enabled by hand to let the
    // click reach the controller.
    row(1)->stop_btn->setEnabled(true);
    row(1)->stop_btn->click();  // another row's stop does nothing
    EXPECT_TRUE(tests.test_active());
    row(0)->stop_btn->click();
    EXPECT_EQ(notice_view.shown.back(), "Aksiyon testi durduruldu.");
    EXPECT_EQ(row(0)->test_btn->text(), "TEST ÇALIŞTIR");
    tick(5.0);
    EXPECT_FALSE(worker.worker_started());
}

// One window is taken through a refused save and an accepted one, then a second is closed without
// saving.
TEST_F(TestRunsTest, TheEditWindowSavesInPlace) {
    std::filesystem::create_directories(sounds.user);
    sound::testing::write_file(sounds.user / "zil.wav", sound::testing::silent_wav(0.1));
    row(1)->edit_btn->click();
    ui::ActionEditorWindow* w = editor.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Aksiyon Düzenle");
    EXPECT_EQ(w->size(), QSize(520, 640));
    EXPECT_EQ(w->minimumSize(), QSize(520, 640));
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(w->name_entry->text(), "Kalp");
    EXPECT_TRUE(w->keys_chk->isChecked());
    EXPECT_EQ(w->keys_entry->text(), "ctrl+2");
    EXPECT_FALSE(w->sound_chk->isChecked());
    EXPECT_TRUE(w->sound_section->isHidden());
    EXPECT_EQ(w->volume_slider->value(), 80);

    // A name another action has is refused and the window stays.
    w->name_entry->setText("GÜL");
    w->save_btn->click();
    EXPECT_EQ(view.popups.back(), "Uyarı: Bu aksiyon adı zaten kullanılıyor.");
    EXPECT_TRUE(w->isVisible());

    // Its own name in capitals is fine; pickers write into the window.
    w->name_entry->setText(" KALP ");
    w->key_pick_btn->click();
    pickers.pick("alt+f4");
    w->sound_chk->setChecked(true);
    EXPECT_FALSE(w->sound_section->isHidden());
    w->sound_btn->click();
    pickers.pick("zil.wav");
    EXPECT_EQ(w->sound_btn->text(), "zil.wav");
    w->volume_slider->setValue(45);
    w->save_btn->click();
    // The edit window's key picker is recorded as "key centred", the panel's own as "key".
    EXPECT_EQ(pickers.opened, (std::vector<std::string>{"key centred", "sound"}));
    pump(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor.window(), nullptr);
    // Comparing the whole record also shows that the id, the enabled state and the fields the
    // window wasn't used to change are as expected. The name is saved without its spaces.
    EXPECT_EQ(record("b"), (Json{{"id", "b"},
                                 {"name", "KALP"},
                                 {"enabled", true},
                                 {"type", ""},
                                 {"keys", "alt+f4"},
                                 {"sound", "zil.wav"},
                                 {"sound_volume", 45},
                                 {"tts_template", ""},
                                 {"tts_volume", 0}}));
    // The edited action is still the second row, so saving keeps its place in the list.
    EXPECT_EQ(row(1)->title_lbl->text(), "KALP");
    EXPECT_EQ(row(1)->subtitle_lbl->text(), "Tuş: alt+f4 | Ses: zil.wav");

    // Closing without saving changes nothing.
    row(1)->edit_btn->click();
    editor.window()->name_entry->setText("Başka");
    editor.window()->keys_chk->setChecked(false);
    editor.window()->close();
    EXPECT_EQ(record("b")["name"], "KALP");
    EXPECT_EQ(record("b")["keys"], "alt+f4");
}

TEST_F(TestRunsTest, TheEditWindowIsFilledByTabAndSavedByEnter) {
    row(1)->edit_btn->click();
    ui::ActionEditorWindow* w = editor.window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(make_active(w));
    // The sound card is closed ("Ses Yok"), so its section is skipped.
    EXPECT_EQ(tab_names(w->name_entry, 6), (QStringList{"Aksiyon adı", "Tuş Simülasyonu", "Tuşlar", "Tuş Seç",
                                                        "Ses Çalma", "KAYDET", "Aksiyon adı"}));
    w->sound_chk->setChecked(true);
    // Opening the sound section adds four stops between its check box and the save button.
    EXPECT_EQ(tab_names(w->sound_chk, 5),
              (QStringList{"Ses Çalma", "Ses Yok", "Ses Dosyası Ekle", "Dinle", "Ses seviyesi", "KAYDET"}));

    w->name_entry->setText("Kalp Atışı");
    w->keys_entry->setFocus();
    // Return is pressed in the keys field, so saving doesn't need the focus on the save button.
    press_key(w->keys_entry, Qt::Key_Return);
    pump(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor.window(), nullptr);
    EXPECT_EQ(record("b")["name"], "Kalp Atışı");
}

}  // namespace
}  // namespace krv
