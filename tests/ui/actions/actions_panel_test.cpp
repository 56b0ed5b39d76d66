/*
 * Drives the actions panel through its own widgets and checks the texts it shows, the actions it
 * saves and the runs left in the queue. A test fills the form or clicks a row's button, the change
 * goes through the controller to the state, and the panel is built anew from there. Widgets are
 * therefore fetched again through panel() and row() after a change, not kept. Results are read
 * from the saved file, the state in memory, the recorded popups and notices, or the worker's
 * queue.
 */
#include <QScrollArea>
#include <fstream>

#include "core/event_logs.h"
#include "panel_rig.h"

namespace krv {
namespace {

using namespace krv::testing;

// Here n counts pieces, not bytes: repeat("ş", 80) is 80 characters but 160 bytes of UTF-8. Zero
// or less gives an empty string.
std::string repeat(const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

// Reads the file again instead of asking the state in memory, so a change that was never written
// makes the test fail.
Json saved_actions(const StateStore& state) {
    std::ifstream in(state.state_file());
    return Json::parse(in)["actions"];
}

TEST_F(PanelTest, BuildsTheFrameOfThePanel) {
    EXPECT_EQ(panel()->actions_title_lbl->text(), "AKSİYONLAR");
    EXPECT_EQ(panel()->profile_transfer_btn->text(), "AYARLARI PAYLAŞ / KODLA AKTAR");
    EXPECT_EQ(panel()->enable_all_btn->text(), "TÜMÜNÜ AKTİF ET");
    EXPECT_EQ(panel()->disable_all_btn->text(), "TÜMÜNÜ DEVRE DIŞI");
    EXPECT_EQ(panel()->new_action_name->placeholderText(), "Aksiyon Adı");
    EXPECT_EQ(panel()->new_action_keys->placeholderText(), "Tuşlar (örn: ctrl+1)");
    EXPECT_EQ(panel()->new_action_volume->value(), 80);
    // isHidden() tells whether the section itself is hidden. isVisible() would also depend on the
    // frame being on the screen.
    EXPECT_TRUE(panel()->keys_frame->isHidden());
    EXPECT_TRUE(panel()->sound_frame->isHidden());
    auto* none = panel()->actions_list->findChild<QLabel*>("no_actions_lbl");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), "Henüz aksiyon yok.");
    // The click ends in the callback PanelTest hands to the controller, which adds one entry to
    // profile_opened.
    panel()->profile_transfer_btn->click();
    EXPECT_EQ(profile_opened.size(), 1u);
}

TEST_F(PanelTest, FormSectionsFollowTheirCheckBoxes) {
    panel()->keys_toggle->setChecked(true);
    EXPECT_FALSE(panel()->keys_frame->isHidden());
    EXPECT_TRUE(panel()->sound_frame->isHidden());
    // No sound files anywhere: "Ses Yok".
    panel()->sound_toggle->setChecked(true);
    EXPECT_FALSE(panel()->sound_frame->isHidden());
    EXPECT_EQ(panel()->sound_select_var, "Ses Yok");
    EXPECT_EQ(panel()->new_action_sound_btn->text(), "Ses Yok");
    // With files, a selection not in the list becomes the first file, shown cut to 32.
    std::filesystem::create_directories(sounds.user);
    // The name has 40 characters, so a button text of 32 proves the cut. It also sorts before
    // "zil.wav", which makes it the first file.
    const std::string long_name = "alkis-kopuyor-salon-ayakta-uzun-uzun.wav";
    sound::testing::write_file(sounds.user / long_name, sound::testing::silent_wav(0.1));
    sound::testing::write_file(sounds.user / "zil.wav", sound::testing::silent_wav(0.1));
    // The files were written after the section had been opened. Ticking the box again makes the
    // form look for sounds once more and replace "Ses Yok".
    panel()->sound_toggle->setChecked(false);
    panel()->sound_toggle->setChecked(true);
    // The selection keeps the full file name while only the button's text is cut, so the action
    // can still be saved with a name that exists.
    EXPECT_EQ(panel()->sound_select_var, long_name);
    EXPECT_EQ(panel()->new_action_sound_btn->text().toStdString(), ellipsize(long_name, 32));
    EXPECT_EQ(panel()->new_action_sound_btn->text().size(), 32);

    // Pickers write into the form.
    panel()->key_combo_btn->click();
    pickers.pick("ctrl+shift+5");
    EXPECT_EQ(panel()->new_action_keys->text(), "ctrl+shift+5");
    panel()->new_action_sound_btn->click();
    pickers.pick("zil.wav");
    EXPECT_EQ(panel()->sound_select_var, "zil.wav");
    EXPECT_EQ(panel()->new_action_sound_btn->text(), "zil.wav");
    // One list records both kinds of picker, so this also checks the order in which they were
    // opened.
    EXPECT_EQ(pickers.opened, (std::vector<std::string>{"key", "sound"}));
    // Unticking hides the section and keeps the choice.
    panel()->sound_toggle->setChecked(false);
    EXPECT_TRUE(panel()->sound_frame->isHidden());
    EXPECT_EQ(panel()->sound_select_var, "zil.wav");
}

// The cases share one panel and run in order: an accepted name stays in the list and counts as
// taken for the cases after it.
TEST_F(PanelTest, NameRulesOfTheForm) {
    show_actions(Json::array({make_action_record("1", "ISTANBUL", true, "", NO_SOUND, 80)}));
    struct Case {
        std::string name;
        std::string popup;  // "" when accepted
    };
    const Case cases[] = {
        {repeat("a", 80), ""},
        {repeat("b", 81), "Uyarı: Aksiyon adı en fazla 80 karakter olabilir."},
        {repeat("ş", 80), ""},
        {"istanbul", "Uyarı: Bu aksiyon adı zaten kullanılıyor."},
        {"  ISTANBUL  ", "Uyarı: Bu aksiyon adı zaten kullanılıyor."},
        {"   ", "Uyarı: Aksiyon adı zorunlu."},
        {"ılık", ""},
        {"ilik", ""},
    };
    for (const auto& c : cases) {
        // Popups pile up over the cases, so each case is judged by how far the list has grown.
        const std::size_t popups = view.popups.size();
        add(c.name);
        if (c.popup.empty()) {
            EXPECT_EQ(view.popups.size(), popups) << c.name;
            EXPECT_TRUE(panel()->new_action_name->text().isEmpty()) << "the rebuild empties the form";
        } else {
            // Fatal on purpose: without a new popup, back() would read an older case's text or an
            // empty list.
            ASSERT_EQ(view.popups.size(), popups + 1) << c.name;
            EXPECT_EQ(view.popups.back(), c.popup);
            EXPECT_EQ(panel()->new_action_name->text().toStdString(), c.name) << "the form stays as it was";
        }
    }
    std::vector<std::string> names;
    for (const Json& a : saved_actions(state)) names.push_back(a["name"]);
    // The first action and the four accepted names, in the order they were added. The refused ones
    // left nothing in the file.
    EXPECT_EQ(names, (std::vector<std::string>{"ISTANBUL", repeat("a", 80), repeat("ş", 80), "ılık", "ilik"}));
    EXPECT_EQ(panel()->rows().size(), 5u);
}

TEST_F(PanelTest, TheFormStoresWhatItsSectionsSay) {
    // Keys ticked with an empty entry; sound unticked after choosing one: the volume still counts.
    std::filesystem::create_directories(sounds.user);
    sound::testing::write_file(sounds.user / "zil.wav", sound::testing::silent_wav(0.1));
    // For the first action, ticking the sound box selects zil.wav, the only file there is.
    // Unticking it afterwards stores "Ses Yok" but keeps the volume of 35, and keys made of spaces
    // are stored as "".
    panel()->keys_toggle->setChecked(true);
    panel()->new_action_keys->setText("   ");
    panel()->sound_toggle->setChecked(true);
    panel()->new_action_volume->setValue(35);
    panel()->sound_toggle->setChecked(false);
    add("Boş");
    // Both ticked.
    panel()->keys_toggle->setChecked(true);
    // add() has rebuilt the form, so both boxes had to be ticked again. The spaces around the keys
    // are gone in the saved action.
    panel()->new_action_keys->setText(" ctrl+1 ");
    panel()->sound_toggle->setChecked(true);
    add("Dolu");
    const Json saved = saved_actions(state);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["keys"], "");
    EXPECT_EQ(saved[0]["sound"], "Ses Yok");
    EXPECT_EQ(saved[0]["sound_volume"], 35);
    EXPECT_EQ(saved[1]["keys"], "ctrl+1");
    EXPECT_EQ(saved[1]["sound"], "zil.wav");
    EXPECT_EQ(saved[1]["sound_volume"], 80);  // the rebuilt form starts at 80 again
}

// One enabled and one disabled action are compared. The 38 characters of keys are shown whole,
// while a sound name is cut, and an action without keys gets no "Tuş:" part.
TEST_F(PanelTest, RowsShowTheActionAndItsState) {
    const std::string long_keys = "ctrl+shift+alt+f1+f2+f3+f4+f5+f6+f7+f8";
    show_actions(Json::array({make_action_record("1", "Gül Yağmuru", true, long_keys, "kisa.mp3", 80),
                              make_action_record("2", "Kapalı", false, "", "alkis-kopuyor-salon-ayakta.mp3", 80)}));
    ui::ActionRow* on = row(0);
    ui::ActionRow* off = row(1);
    // row() gives null past the end, so both are checked before they are used.
    ASSERT_TRUE(on && off);
    EXPECT_EQ(on->title_lbl->text(), "Gül Yağmuru");
    EXPECT_EQ(on->subtitle_lbl->text().toStdString(), "Tuş: " + long_keys + " | Ses: kisa.mp3");
    EXPECT_EQ(on->status_btn->text(), "AKTİF — ÇALIŞIR");
    EXPECT_EQ(on->test_btn->text(), "TEST ÇALIŞTIR");
    EXPECT_TRUE(on->test_btn->isEnabled());
    EXPECT_FALSE(on->stop_btn->isEnabled());
    EXPECT_TRUE(on->styleSheet().contains("#171717"));

    EXPECT_EQ(off->title_lbl->text(), "Kapalı • DEVRE DIŞI");
    // The 30 characters of the file name become 20: the first 17 and three dots.
    EXPECT_EQ(off->subtitle_lbl->text(), "Ses: alkis-kopuyor-sal...");
    EXPECT_EQ(off->status_btn->text(), "DEVRE DIŞI — ÇALIŞMAZ");
    EXPECT_TRUE(off->status_btn->styleSheet().contains("#595959"));
    EXPECT_EQ(off->test_btn->text(), "DEVRE DIŞI");
    EXPECT_FALSE(off->test_btn->isEnabled());
    EXPECT_TRUE(off->styleSheet().contains("#202020"));
}

TEST_F(PanelTest, SwitchingAndDeletingFromTheRows) {
    show_actions(
        Json::array({make_action_record("busy", "Meşgul", true, "", "uzun.mp3", 80),
                     make_action_record("a", "Gül", true, "ctrl+1", NO_SOUND, 80),
                     make_action_record("b", "Kalp", true, "ctrl+2", NO_SOUND, 80)}),
        Json::array(
            {Json{{"id", "m1"}, {"trigger_type", "Takip"}, {"gift_key", ""}, {"gift_name", ""}, {"action_id", "a"}},
             Json{{"id", "m2"}, {"trigger_type", "Paylaş"}, {"gift_key", ""}, {"gift_name", ""}, {"action_id", "b"}}}));
    // The held sound keeps the worker busy with the first run, so the runs triggered after it stay
    // in the queue and can be counted.
    sound.hold = true;
    worker.trigger_action(action("busy"), "", 1, "");
    // Without this wait "busy" itself could still be in the queue when queued() is compared.
    ASSERT_TRUE(settle([&] { return sound.playing.load(); }));
    for (const char* id : {"a", "b", "a", "b"}) worker.trigger_action(action(id), "", 1, "");

    row(1)->status_btn->click();  // disable "Gül"
    // The queue held a, b, a, b. Disabling "a" takes out both of its runs and leaves the others in
    // their order.
    EXPECT_EQ(queued(), (std::vector<std::string>{"b", "b"}));
    EXPECT_EQ(row(1)->title_lbl->text(), "Gül • DEVRE DIŞI");
    EXPECT_EQ(notice_view.shown.back(), "Gül devre dışı.");

    row(2)->delete_btn->click();  // delete "Kalp": its mapping and runs go at once
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(panel()->rows().size(), 2u);
    const Json mappings = state.read([](const StateStore::Collections& c) { return c.mappings; });
    ASSERT_EQ(mappings.size(), 1u);
    // The mapping of "Gül" is still there although its action is disabled: only deleting an action
    // removes its mappings.
    EXPECT_EQ(mappings[0]["id"], "m1");

    worker.trigger_action(action("busy"), "", 1, "");
    panel()->disable_all_btn->click();
    EXPECT_TRUE(queued().empty());
    // The hold is still on, so the sound can't have come to its end by itself: disabling
    // everything stops the run under way as well as the queued one.
    EXPECT_TRUE(settle([&] { return !sound.playing.load(); }));
    for (auto* r : panel()->rows()) EXPECT_EQ(r->status_btn->text(), "DEVRE DIŞI — ÇALIŞMAZ");
    panel()->enable_all_btn->click();
    for (auto* r : panel()->rows()) EXPECT_EQ(r->status_btn->text(), "AKTİF — ÇALIŞIR");
    // The hold is lifted before waiting for the worker to become idle, so that no sound is kept
    // waiting.
    sound.hold = false;
    ASSERT_TRUE(idle());
}

}  // namespace
}  // namespace krv
