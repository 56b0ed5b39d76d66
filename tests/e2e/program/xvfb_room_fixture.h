#pragma once
// The program of ProgramRoomTest on a private Xvfb display: the program's keyboard sends there,
// so a test sees the keys it presses. A test prepares its room in set_up_room().
#include "room_fixture.h"
#include "support/xvfb_display.h"  // last: Xlib's macros

namespace {

class XvfbRoomTest : public ProgramRoomTest {
protected:
    void SetUp() final {
        if (!krv::testing::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
        ProgramRoomTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(x.display, nullptr) << "could not start Xvfb";
        ::setenv("DISPLAY", x.name.c_str(), 1);
        set_up_room();
    }
    // The state file, the rooms and start(), as the test needs them.
    virtual void set_up_room() {}

    krv::testing::XvfbDisplay x;
};

}  // namespace
