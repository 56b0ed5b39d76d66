// The running program's picker windows, opened the way the panels open them.
#include <QLineEdit>

#include "launcher_fixture.h"
#include "support/picker_finder.h"

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class LauncherPickersTest : public LauncherTest {};

}  // namespace

// One callback serves the four pickers in turn, so the value it last stored shows which windows
// reported a choice.
TEST_F(LauncherPickersTest, PanelsOpenEachPickerThroughTheLauncher) {
    write_signin("yayinci@krv.local", service.password);
    auto launcher = make();
    ASSERT_NE(launcher->dashboard(), nullptr) << diag.str();
    std::string chosen;
    auto pick = [&](const std::string& t) { chosen = t; };

    launcher->pickers().open_gift_picker_window(pick);
    QWidget* gifts = krv::testing::find_open_picker("gift_picker");
    ASSERT_NE(gifts, nullptr);
    EXPECT_EQ(gifts->parentWidget(), &launcher->root());
    // Rows may arrive after the window opens, so the test runs the event loop until the wanted one
    // is listed, for at most about 5 s.
    ASSERT_TRUE(wait_for([&] { return krv::testing::picker_rows(gifts).contains("Rose (1)"); }));
    ASSERT_TRUE(krv::testing::click_picker_row(gifts, "Rose (1)"));
    EXPECT_EQ(chosen, "Rose (1)");
    // Choosing a row also closes the window, with no separate confirmation.
    EXPECT_FALSE(gifts->isVisible());

    launcher->pickers().open_key_picker_window(pick, true);
    QWidget* keys = krv::testing::find_open_picker("key_picker");
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(wait_for([&] { return krv::testing::picker_rows(keys).size() == 315; }));
    keys->close();

    launcher->pickers().open_action_picker_window(pick);
    QWidget* actions = krv::testing::find_open_picker("action_picker");
    ASSERT_NE(actions, nullptr);
    // This test stores no actions, so the entry for no action is the only row.
    ASSERT_TRUE(wait_for([&] { return krv::testing::picker_rows(actions) == QStringList{"Aksiyon Yok"}; }));
    actions->close();

    // The shipped pack: 560 files and the effects folder, 40 a page.
    launcher->pickers().open_sound_picker_window_for(pick);
    QWidget* sounds = krv::testing::find_open_picker("sound_picker");
    ASSERT_NE(sounds, nullptr);
    // Read without waiting: the first page must be filled by the time the open call returns.
    EXPECT_EQ(krv::testing::picker_rows(sounds).size(), 40);
    sounds->close();
    // The three later pickers were closed without a choice and must not have called back.
    EXPECT_EQ(chosen, "Rose (1)");
}
