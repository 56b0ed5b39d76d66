// The paged sound picker: pages, search, previews and its close step.
#include <QLabel>
#include <QPushButton>

#include "pickers_fixture.h"

namespace {

// Numbering starts at 100 so that up to 900 names have the same width, and sorting them as text
// gives the same order as sorting by number. A count of 85 yields efekt_100.wav to efekt_184.wav.
std::vector<std::string> numbered_sounds(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("efekt_" + std::to_string(100 + i) + ".wav");
    return names;
}

QString counter(QWidget* picker) {
    return picker->findChild<QLabel*>("sound_count_lbl")->text();
}
// click() runs the connected slots before it returns, so the caller can check the result on the
// next line. On a disabled button it does nothing, so the checks at the first and last page hold
// however the picker blocks the move.
void click(QWidget* picker, const char* name) {
    picker->findChild<QPushButton*>(name)->click();
}

}  // namespace

// With 40 rows to a page, 85 sounds need three pages: 40, 40 and 5. The last page therefore begins
// at efekt_180.wav, the 81st name.
TEST_F(PickersTest, SoundPickerPagesFortyAtATimeAndSearchStartsOnPageOne) {
    add_sounds(numbered_sounds(85));
    pickers.open_sound_picker_window_for([](const std::string&) {});
    QWidget* picker = find_open_picker("sound_picker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Ses Dosyası Seç");
    EXPECT_EQ(picker->size(), QSize(760, 680));
    EXPECT_EQ(picker->minimumSize(), QSize(650, 600));
    EXPECT_EQ(picker->windowModality(), Qt::ApplicationModal);

    EXPECT_EQ(counter(picker), "Toplam: 85  |  Sayfa: 1/3");
    EXPECT_EQ(picker_rows(picker).size(), 40);
    EXPECT_EQ(picker_rows(picker).front(), "efekt_100.wav");
    click(picker, "sound_prev");  // first page: stays
    EXPECT_EQ(counter(picker), "Toplam: 85  |  Sayfa: 1/3");
    click(picker, "sound_next");
    click(picker, "sound_next");
    EXPECT_EQ(counter(picker), "Toplam: 85  |  Sayfa: 3/3");
    EXPECT_EQ(picker_rows(picker),
              (QStringList{"efekt_180.wav", "efekt_181.wav", "efekt_182.wav", "efekt_183.wav", "efekt_184.wav"}));
    click(picker, "sound_next");  // last page: stays
    EXPECT_EQ(counter(picker), "Toplam: 85  |  Sayfa: 3/3");
    // findChildren also returns hidden widgets, so five buttons mean that the rows of the earlier
    // pages were removed and not just hidden.
    EXPECT_EQ(picker->findChildren<QPushButton*>("sound_listen").size(), 5);

    auto* entry = picker->findChild<QLineEdit*>("sound_search");
    EXPECT_EQ(entry->placeholderText(), "Ara (dosya adı)");
    // The upper-case text must still match the lower-case names. It fits efekt_150.wav to
    // efekt_159.wav, ten names on one page, and it is typed while page 3 is showing, so the
    // counter also proves the jump back to page 1.
    type_into(entry, "EFEKT_15");
    EXPECT_EQ(counter(picker), "Toplam: 10  |  Sayfa: 1/1");
    EXPECT_EQ(picker_rows(picker).front(), "efekt_150.wav");
    // No name contains an x. An empty result still reads as page 1 of 1, not 1 of 0.
    type_into(entry, "x");
    EXPECT_EQ(counter(picker), "Toplam: 0  |  Sayfa: 1/1");
    EXPECT_TRUE(picker_rows(picker).isEmpty());
}

TEST_F(PickersTest, ClosingTheSoundPickerDuringAPreviewStopsItAndPicksNothing) {
    add_sounds({"gong.wav", "zil.wav"});
    bool picked = false;
    pickers.open_sound_picker_window_for([&](const std::string&) { picked = true; });
    QWidget* picker = find_open_picker("sound_picker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(counter(picker), "Toplam: 2  |  Sayfa: 1/1");
    picker->findChildren<QPushButton*>("sound_listen").at(1)->click();
    ASSERT_EQ(preview.preview_channel(), std::optional<int>(0));
    EXPECT_EQ(mixer.calls.back(), "play zil.wav on 0 at 1.00");

    click(picker, "sound_stop");  // "Sesi Durdur" stops it without closing
    EXPECT_EQ(mixer.calls.back(), "halt 0");
    EXPECT_TRUE(picker->isVisible());

    // A second preview makes the newest mixer call a play again, so the halt expected after the
    // close can't be the one left by the stop button.
    picker->findChildren<QPushButton*>("sound_listen").at(0)->click();
    ASSERT_EQ(preview.preview_channel(), std::optional<int>(0));
    // The pointer turns null when the window is deleted, which lets gone() wait for that without
    // touching a dead object.
    QPointer<QWidget> window = picker;
    picker->close();  // the close control
    EXPECT_EQ(mixer.calls.back(), "halt 0");
    EXPECT_EQ(preview.preview_channel(), std::nullopt);
    EXPECT_TRUE(gone(window));
    EXPECT_FALSE(picked);
}

TEST_F(PickersTest, EachSoundPickWritesOnlyItsOwnTargetOnceAndStopsThePreview) {
    add_sounds({"alkış.wav", "gong.wav"});
    std::vector<std::string> form, edit;
    pickers.open_sound_picker_window_for([&](const std::string& n) { edit.push_back(n); });
    QWidget* picker = find_open_picker("sound_picker");
    ASSERT_NE(picker, nullptr);
    picker->findChildren<QPushButton*>("sound_listen").at(0)->click();
    QPointer<QWidget> window = picker;
    // The window is deleted when deferred deletions run, in gone(). Until then this pointer stays
    // valid and the second click reaches a live button.
    auto* pick = picker->findChildren<QPushButton*>("sound_pick").at(1);
    pick->click();
    pick->click();  // a second click before the window is gone picks nothing more
    EXPECT_EQ(edit, (std::vector<std::string>{"gong.wav"}));
    EXPECT_EQ(preview.preview_channel(), std::nullopt);
    EXPECT_TRUE(gone(window));

    pickers.open_sound_picker_window_for([&](const std::string& n) { form.push_back(n); });
    picker = find_open_picker("sound_picker");
    ASSERT_TRUE(click_picker_row(picker, "alkış.wav"));
    EXPECT_EQ(form, (std::vector<std::string>{"alkış.wav"}));
    EXPECT_EQ(edit, (std::vector<std::string>{"gong.wav"}));
}

// No sound file is added, so the single row is a placeholder that still counts as one entry and
// can be picked like a file: the callback gets its text.
TEST_F(PickersTest, WithoutSoundFilesTheOnlyChoiceIsSesYok) {
    std::string chosen;
    pickers.open_sound_picker_window_for([&](const std::string& n) { chosen = n; });
    QWidget* picker = find_open_picker("sound_picker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(counter(picker), "Toplam: 1  |  Sayfa: 1/1");
    EXPECT_EQ(picker_rows(picker), QStringList{"Ses Yok"});
    picker->findChild<QPushButton*>("sound_listen")->click();  // answered by the preview's popup
    ASSERT_EQ(messages.popups.size(), 1u);
    EXPECT_EQ(messages.popups[0].second, krv::sound::MSG_PICK_SOUND);
    ASSERT_TRUE(click_picker_row(picker, "Ses Yok"));
    EXPECT_EQ(chosen, "Ses Yok");
}
