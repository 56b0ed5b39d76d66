// The pickers driven by the keyboard: Escape closes, Enter picks, Tab follows the window.
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "pickers_fixture.h"
#include "support/keyboard_access.h"

namespace {

using krv::testing::accessible_name;
using krv::testing::make_active;
using krv::testing::press_key;

// The picker's search entry, its only entry.
QLineEdit* search_of(QWidget* picker) {
    return picker ? picker->findChild<QLineEdit*>() : nullptr;
}

}  // namespace

// Runs the same steps over four pickers. Each opener passes the same callback, so one stray pick
// in any window shows up in `picks` at the end.
TEST_F(PickersTest, EscapeClosesEachPickerWithoutAPickAndEachSearchEntryIsNamedAra) {
    add_sounds({"gong.wav"});
    std::vector<std::string> picks;
    const auto keep = [&](const std::string& t) { picks.push_back(t); };
    const std::pair<const char*, std::function<void()>> openers[] = {
        {"gift_picker", [&] { pickers.open_gift_picker_window(keep); }},
        {"action_picker", [&] { pickers.open_action_picker_window(keep); }},
        {"key_picker", [&] { pickers.open_key_picker_window(keep, false); }},
        {"sound_picker", [&] { pickers.open_sound_picker_window_for(keep); }},
    };
    for (const auto& [name, open] : openers) {
        open();
        QWidget* picker = find_open_picker(name);
        ASSERT_NE(picker, nullptr) << name;
        QLineEdit* search = search_of(picker);
        ASSERT_NE(search, nullptr) << name;
        EXPECT_EQ(accessible_name(search), "Ara") << name;
        // Only waits for the batches to finish; the rows themselves don't matter here.
        settled_rows(picker);
        ASSERT_TRUE(make_active(picker)) << name;
        // A widget gets the keyboard focus only in the active window, hence make_active() first.
        search->setFocus();
        // Taken before the key, as Escape may delete the window.
        QPointer<QWidget> window = picker;
        press_key(search, Qt::Key_Escape);
        EXPECT_TRUE(gone(window)) << name;
    }
    EXPECT_TRUE(picks.empty());
}

TEST_F(PickersTest, EnterPicksTheFocusedChoiceOrFromTheSearchTheFirstMatch) {
    std::vector<std::string> picks;
    const auto keep = [&](const std::string& t) { picks.push_back(t); };

    pickers.open_key_picker_window(keep, false);
    QWidget* picker = find_open_picker("key_picker");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(make_active(picker));
    type_into(search_of(picker), "f1");
    // Waits until the filter has run, so that Enter meets f1 as the first match and not a list
    // still being filtered.
    ASSERT_EQ(settled_rows(picker).value(0), "f1");
    press_key(search_of(picker), Qt::Key_Return);
    EXPECT_TRUE(gone(picker));

    pickers.open_key_picker_window(keep, false);
    picker = find_open_picker("key_picker");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(make_active(picker));
    settled_rows(picker);
    // The third choice, so that a pick of the first row would be noticed.
    QPushButton* third = picker->findChildren<QPushButton*>("picker_choice").at(2);
    // Read now, because the button goes with the window when the key picks it.
    const std::string third_text = third->text().toStdString();
    third->setFocus();
    // Key_Enter is the keypad's key, Key_Return the main one; both must pick.
    press_key(third, Qt::Key_Enter);
    EXPECT_TRUE(gone(picker));

    add_sounds({"alkış.wav", "gong.wav", "zil.wav"});
    pickers.open_sound_picker_window_for(keep);
    picker = find_open_picker("sound_picker");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(make_active(picker));
    // Of the three names only gong.wav contains a g, so it is the first match.
    type_into(search_of(picker), "g");
    press_key(search_of(picker), Qt::Key_Return);
    EXPECT_TRUE(gone(picker));

    EXPECT_EQ(picks, (std::vector<std::string>{"f1", third_text, "gong.wav"}));
}

TEST_F(PickersTest, TabReachesTheSoundRowsBeforeTheButtonsBelowThem) {
    add_sounds({"gong.wav", "zil.wav"});
    pickers.open_sound_picker_window_for([](const std::string&) {});
    QWidget* picker = find_open_picker("sound_picker");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(make_active(picker));
    QStringList stops;
    // Eight steps give nine names, as the start is counted too; "-" stands for a step with no
    // widget.
    for (QWidget* w : krv::testing::tab_stops(search_of(picker), 8)) stops << (w ? w->objectName() : "-");
    // Two sounds give two pairs of pick and listen, which come before the stop and paging buttons.
    EXPECT_EQ(stops, (QStringList{"sound_search", "sound_list", "sound_pick", "sound_listen", "sound_pick",
                                  "sound_listen", "sound_stop", "sound_prev", "sound_next"}));
}
