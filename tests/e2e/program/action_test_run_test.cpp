// The streamer builds an action in the form (keys and sound picked in the picker windows),
// rehearses it with "TEST ÇALIŞTIR", and after the countdown the focused window gets one
// press of the keys and the audio output one play of the sound.
#include <QCheckBox>
#include <QLineEdit>

#include "integration/sound/disk_audio.h"
#include "support/picker_finder.h"
#include "ui/actions_panel.h"

// clang-format off
#include "xvfb_room_fixture.h"  // last: Xlib's macros
// clang-format on

namespace {

using krv::sound::testing::DiskAudio;

// The `disk` member is built with the fixture object, so it exists before any `start()` call in
// `set_up_room()`.
class ActionTestRunTest : public XvfbRoomTest {
protected:
    void set_up_room() override {
        // The state holds no actions, so the single row and the single saved entry expected later
        // can only be the action built by the test.
        write_state("{}");
        start();
    }
    krv::ui::ActionsPanel* panel() { return launcher->actions_ui().panel(); }

    DiskAudio disk;  // before the program opens its mixer
};

}  // namespace

TEST_F(ActionTestRunTest, AnActionBuiltInTheFormRunsOnceAfterTheCountdown) {
    krv::testing::KeyReceiver receiver(x.display);
    ASSERT_NE(panel(), nullptr);
    panel()->new_action_name->setText("Gül Yağmuru");

    panel()->keys_toggle->setChecked(true);
    panel()->key_combo_btn->click();
    QWidget* keys = krv::testing::find_open_picker("key_picker");
    ASSERT_NE(keys, nullptr);
    // The rows are polled for because the click needs the row to be listed already.
    ASSERT_TRUE(wait_for([&] { return krv::testing::picker_rows(keys).contains("ctrl+1"); }));
    ASSERT_TRUE(krv::testing::click_picker_row(keys, "ctrl+1"));
    EXPECT_EQ(panel()->new_action_keys->text(), "ctrl+1");

    panel()->sound_toggle->setChecked(true);
    panel()->new_action_sound_btn->click();
    QWidget* sounds = krv::testing::find_open_picker("sound_picker");
    ASSERT_NE(sounds, nullptr);
    sounds->findChild<QLineEdit*>("sound_search")->setText("coin-pickup");
    ASSERT_TRUE(wait_for([&] { return krv::testing::picker_rows(sounds).contains("coin-pickup.mp3"); }));
    ASSERT_TRUE(krv::testing::click_picker_row(sounds, "coin-pickup.mp3"));
    EXPECT_EQ(panel()->sound_select_var, "coin-pickup.mp3");
    EXPECT_EQ(panel()->new_action_sound_btn->text(), "coin-pickup.mp3");

    panel()->add_action_btn->click();
    ASSERT_EQ(panel()->rows().size(), 1u);
    // Marked before the click, so the samples examined later start here and leave out anything
    // played while the form was filled in.
    const std::size_t audio_from = disk.frames();
    QPushButton* test = panel()->rows()[0]->test_btn;
    test->click();
    // Read with no pumping in between, so the click handler itself must set the first countdown
    // text.
    EXPECT_EQ(test->text(), "TEST 5 sn");
    // Three of the five seconds pass, so the check below falls inside the countdown with about two
    // to spare.
    pump(3000);
    EXPECT_TRUE(receiver.take().empty()) << "nothing runs during the countdown";
    ASSERT_TRUE(wait_for([&] { return test->text() == "ÇALIŞIYOR..."; }, 5));
    ASSERT_TRUE(wait_for([&] { return test->text() == "TEST ÇALIŞTIR"; }, 15)) << diag.str();
    EXPECT_EQ(launcher->dashboard()->note_lbl->text(), "Aksiyon testi tamamlandı.");

    // Gives late key events time to arrive, so a second press would break the exact comparison
    // below.
    pump(500);
    EXPECT_EQ(receiver.take(), (std::vector<std::string>{"down:Control_L", "down:1", "up:1", "up:Control_L"}));
    disk.wait_seconds(0.3);
    const auto peaks = DiskAudio::burst_peaks(disk.left(audio_from, disk.frames()), 1000, DiskAudio::RATE / 10);
    ASSERT_EQ(peaks.size(), 1u);
    // 0.8 * 0.936 is about 0.749 of full scale, so peaks from about 0.689 to 0.809 pass; leaving
    // out the slider's factor would give 0.936 and fail.
    EXPECT_NEAR(peaks[0] / 32767.0, 0.8 * 0.936, 0.06);  // at the slider's 80

    std::ifstream in(dir / "Korvane" / "launcher_config.json");
    krv::Json saved = krv::Json::parse(in)["actions"];
    ASSERT_EQ(saved.size(), 1u);
    const std::string id = saved[0]["id"].get<std::string>();
    // The id is made at run time, so only its form is checked: at least 19 characters, digits
    // only.
    EXPECT_GE(id.size(), 19u);
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos);
    // Comparing the entire object makes a missing, extra or changed field fail; the id is taken
    // from the saved entry itself.
    EXPECT_EQ(saved[0], (krv::Json{{"id", id},
                                   {"name", "Gül Yağmuru"},
                                   {"enabled", true},
                                   {"type", ""},
                                   {"keys", "ctrl+1"},
                                   {"sound", "coin-pickup.mp3"},
                                   {"sound_volume", 80},
                                   {"tts_template", ""},
                                   {"tts_volume", 0}}));
}
