// Real XTest presses into an X receiver window on a private Xvfb display.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/keyboard_system.h"
#include "support/xvfb_display.h"  // last: Xlib's macros

namespace krv {
namespace {

using testing::KeyReceiver;
using testing::xvfb_installed;
using testing::XvfbDisplay;

// The system keyboard pressing into a focused receiver window on a private Xvfb display.
class XTestKeyboardOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed; the XTest keyboard cannot be checked here";
        x = std::make_unique<XvfbDisplay>();
        ASSERT_NE(x->display, nullptr) << "could not start Xvfb";
        receiver = std::make_unique<KeyReceiver>(x->display);
        keyboard = make_system_keyboard(diag, x->name);
        ASSERT_TRUE(keyboard->available());
    }
    std::unique_ptr<XvfbDisplay> x;
    std::unique_ptr<KeyReceiver> receiver;
    std::ostringstream diag;
    std::unique_ptr<KeyboardSimulator> keyboard;
};

TEST_F(XTestKeyboardOnXvfb, CtrlShiftSArrivesInTheFocusedWindowInOrder) {
    EXPECT_TRUE(simulate_keys_blocking(*keyboard, "ctrl+shift+s"));

    auto got = receiver->take_at_least(6, 10);
    EXPECT_EQ(got, (std::vector<std::string>{"down:Control_L", "down:Shift_L", "down:s", "up:s", "up:Shift_L",
                                             "up:Control_L"}));

    // A refused main key ends the press; the modifier already down is let go again.
    EXPECT_FALSE(simulate_keys_blocking(*keyboard, "Alt+XF86PowerOff"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    got = receiver->take();
    EXPECT_EQ(got, (std::vector<std::string>{"down:Alt_L", "up:Alt_L"}));
}

// Only the pickers' key names are pressed, in any case; power, media and other X key names
// that an imported profile may carry press nothing.
TEST_F(XTestKeyboardOnXvfb, OnlyTheKeyVocabularyReachesTheDisplay) {
    const std::pair<const char*, const char*> accepted[] = {
        {"ENTER", "Return"}, {"Esc", "Escape"}, {"pageDown", "Next"}, {"F12", "F12"},
        {"Z", "z"},          {"0", "0"},        {"WIN", "Super_L"},   {"Shift", "Shift_L"},
    };
    for (const auto& [name, keysym] : accepted) {
        EXPECT_TRUE(simulate_keys_blocking(*keyboard, name)) << name;
        EXPECT_EQ(receiver->take_at_least(2, 10),
                  (std::vector<std::string>{std::string("down:") + keysym, std::string("up:") + keysym}))
            << name;
    }

    const char* refused[] = {"XF86Sleep", "XF86PowerOff", "XF86AudioMute", "Super_L", "Return",
                             "F13",       "f0",           "comma",         "Menu",    "ctrl_l"};
    for (const char* name : refused) {
        EXPECT_FALSE(simulate_keys_blocking(*keyboard, name)) << name;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(receiver->take(), std::vector<std::string>{}) << name;
    }
}

TEST(XTestKeyboard, NoDisplayMeansSilentNoOp) {
    std::ostringstream diag;
    auto keyboard = make_system_keyboard(diag, ":4242");
    EXPECT_FALSE(keyboard->available());
    EXPECT_TRUE(simulate_keys_blocking(*keyboard, "ctrl+a"));
}

}  // namespace
}  // namespace krv
