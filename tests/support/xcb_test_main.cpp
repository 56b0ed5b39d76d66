// main() for widget tests that look at what reaches the screen: a private Xvfb display and one
// QApplication on Qt's xcb platform for the whole run. KRV_XVFB_SCREEN sets the screen
// ("WxHxD", 1920x1080x24 unless told).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/xvfb_display.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!krv::testing::xvfb_installed()) {
        std::printf("[KRV TEST] Xvfb is not installed\n");
        return 1;
    }
    const char* screen = std::getenv("KRV_XVFB_SCREEN");
    krv::testing::XvfbDisplay x(screen ? screen : "1920x1080x24");
    if (!x.display) {
        std::printf("[KRV TEST] Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", x.name.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
