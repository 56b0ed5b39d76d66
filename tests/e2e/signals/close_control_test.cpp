// The window's close control ends the program through its normal close path: under a private
// X display, the main window is sent the window manager's delete request while the program is
// connected to a room, and again while an action's sound plays. Each time the process ends
// within 2 s with exit code 0 and the state file as it was.
#include <gtest/gtest.h>

#include "connected_program.h"
// Xlib's macros clash with GoogleTest's names: last.
#include "support/xvfb_display.h"

namespace {

using krv::testing::XvfbDisplay;

std::string window_title(Display* d, Window w) {
    const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return title;
}

// The program's main window: a top-level window whose title starts with the product title.
Window find_main_window(Display* d) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            window_title(d, children[i]).rfind("KRV VANTRO PC", 0) == 0)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// What a window manager sends when the user presses the window's close control.
void send_delete_request(Display* d, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
}

struct CloseCase {
    const char* name;
    const char* room;
    const char* ready_line;
};

class CloseControlTest : public ConnectedProgramTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseControlTest, EndsTheProgramWithinTwoSeconds) {
    if (!krv::testing::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbDisplay x;
    ASSERT_NE(x.display, nullptr) << "could not start Xvfb";
    ProgramProcess program(dir, port, sim.base_url(), GetParam().room,
                           {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.name}});
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.wait_for_line(GetParam().ready_line, 60)) << program.output;
    const std::string state_before = read_file(dir / "Korvane" / "launcher_config.json");
    const Window window = find_main_window(x.display);
    ASSERT_NE(window, 0u) << "the main window is not on the display";

    send_delete_request(x.display, window);
    const auto status = program.wait_exit(2.0);
    ASSERT_TRUE(status.has_value()) << "still running 2 s after the close request\n" << program.output;
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(read_file(dir / "Korvane" / "launcher_config.json"), state_before);
}

INSTANTIATE_TEST_SUITE_P(Window, CloseControlTest,
                         ::testing::Values(CloseCase{"Connected", "sessiz", "CONNECTED"},
                                           CloseCase{"PlayingASound", "oda", "READY"}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
