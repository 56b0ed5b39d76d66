// Real XTest presses into an X receiver window on a private Xvfb display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/keyboard_system.h"

// Xlib's macros (None, Bool, Status) clash with GoogleTest's names: include it last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace krv {
namespace {

bool xvfb_installed() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        if (access((std::string(dir) + "/Xvfb").c_str(), X_OK) == 0) return true;
    }
    return false;
}

class XvfbDisplay {
public:
    XvfbDisplay() {
        for (int n = 90; n < 190; ++n) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
                continue;
            }
            name = ":" + std::to_string(n);
            _pid = fork();
            if (_pid == 0) {
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp", (char*)nullptr);
                _exit(127);
            }
            for (int i = 0; i < 200; ++i) {
                if (Display* d = XOpenDisplay(name.c_str())) {
                    display = d;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                int status = 0;
                if (waitpid(_pid, &status, WNOHANG) == _pid) break;  // lost the race for this number
            }
            _stop();
        }
    }
    ~XvfbDisplay() {
        if (display) XCloseDisplay(display);
        _stop();
    }
    std::string name;
    Display* display = nullptr;

private:
    void _stop() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
    }
    pid_t _pid = -1;
};

std::string key_name(Display* d, unsigned keycode) {
    KeySym sym = XkbKeycodeToKeysym(d, static_cast<KeyCode>(keycode), 0, 0);
    const char* s = XKeysymToString(sym);
    return s ? s : "?";
}

TEST(XTestKeyboard, CtrlShiftSArrivesInTheFocusedWindowInOrder) {
    if (!xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed; the XTest keyboard cannot be checked here";
    XvfbDisplay x;
    ASSERT_NE(x.display, nullptr) << "could not start Xvfb";
    Display* d = x.display;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(d, w, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(d, w);
    XEvent ev;
    do XNextEvent(d, &ev);
    while (ev.type != MapNotify);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);

    std::ostringstream diag;
    auto keyboard = make_system_keyboard(diag, x.name);
    ASSERT_TRUE(keyboard->available());
    EXPECT_TRUE(simulate_keys_blocking(*keyboard, "ctrl+shift+s"));

    std::vector<std::string> got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < 6 && std::chrono::steady_clock::now() < deadline) {
        while (XPending(d)) {
            XNextEvent(d, &ev);
            if (ev.type == KeyPress) got.push_back("down:" + key_name(d, ev.xkey.keycode));
            if (ev.type == KeyRelease) got.push_back("up:" + key_name(d, ev.xkey.keycode));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"down:Control_L", "down:Shift_L", "down:s", "up:s", "up:Shift_L",
                                             "up:Control_L"}));

    // Capitals name the same keys; an unknown name is refused with nothing left held.
    got.clear();
    EXPECT_FALSE(simulate_keys_blocking(*keyboard, "Alt+no_such_key"));
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (XPending(d)) {
        XNextEvent(d, &ev);
        if (ev.type == KeyPress) got.push_back("down:" + key_name(d, ev.xkey.keycode));
        if (ev.type == KeyRelease) got.push_back("up:" + key_name(d, ev.xkey.keycode));
    }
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
