// Real XTest presses into an X receiver window on a private Xvfb display.
#include <gtest/gtest.h>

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

TEST(XTestKeyboard, CtrlShiftSArrivesInTheFocusedWindowInOrder) {
    if (!xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed; the XTest keyboard cannot be checked here";
    XvfbDisplay x;
    ASSERT_NE(x.display, nullptr) << "could not start Xvfb";
    KeyReceiver receiver(x.display);

    std::ostringstream diag;
    auto keyboard = make_system_keyboard(diag, x.name);
    ASSERT_TRUE(keyboard->available());
    EXPECT_TRUE(simulate_keys_blocking(*keyboard, "ctrl+shift+s"));

    auto got = receiver.take_at_least(6, 10);
    EXPECT_EQ(got, (std::vector<std::string>{"down:Control_L", "down:Shift_L", "down:s", "up:s", "up:Shift_L",
                                             "up:Control_L"}));

    // Capitals name the same keys; an unknown name is refused with nothing left held.
    EXPECT_FALSE(simulate_keys_blocking(*keyboard, "Alt+no_such_key"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    got = receiver.take();
    EXPECT_EQ(got, (std::vector<std::string>{"down:Alt_L", "up:Alt_L"}));
}

TEST(XTestKeyboard, NoDisplayMeansSilentNoOp) {
    std::ostringstream diag;
    auto keyboard = make_system_keyboard(diag, ":4242");
    EXPECT_FALSE(keyboard->available());
    EXPECT_TRUE(simulate_keys_blocking(*keyboard, "ctrl+a"));
}

}  // namespace
}  // namespace krv
