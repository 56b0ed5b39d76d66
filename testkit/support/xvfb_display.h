#pragma once
// A private Xvfb display and a receiver window that records the keys it is sent.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros (None, Bool, Status) clash with GoogleTest's names: include this header last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace krv::testing {

inline bool xvfb_installed() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        if (access((std::string(dir) + "/Xvfb").c_str(), X_OK) == 0) return true;
    }
    return false;
}

class XvfbDisplay {
public:
    // Xvfb chooses a free display number itself and reports it (-displayfd), so test
    // processes running side by side never share a display.
    // screen: Xvfb's "WxHxD" for its one screen.
    explicit XvfbDisplay(const char* screen = "320x240x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (number.empty()) {
            _stop();
            return;
        }
        name = ":" + number;
        display = XOpenDisplay(name.c_str());
        if (!display) _stop();
    }
    ~XvfbDisplay() {
        if (display) XCloseDisplay(display);
        _stop();
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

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

// A mapped window holding the input focus; `take()` returns the key events that arrived since
// the last call, as "down:{keysym}" and "up:{keysym}".
class KeyReceiver {
public:
    explicit KeyReceiver(Display* d) : _d(d) {
        _w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(d, _w, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(d, _w);
        XEvent ev;
        do XNextEvent(d, &ev);
        while (ev.type != MapNotify);
        XSetInputFocus(d, _w, RevertToParent, CurrentTime);
        XSync(d, False);
    }

    std::vector<std::string> take() {
        std::vector<std::string> got;
        XSync(_d, False);
        while (XPending(_d)) {
            XEvent ev;
            XNextEvent(_d, &ev);
            if (ev.type == KeyPress) got.push_back("down:" + _key_name(ev.xkey.keycode));
            if (ev.type == KeyRelease) got.push_back("up:" + _key_name(ev.xkey.keycode));
        }
        return got;
    }

    // Waits up to `seconds` until `count` events have arrived in all.
    std::vector<std::string> take_at_least(std::size_t count, double seconds) {
        std::vector<std::string> all;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (all.size() < count && std::chrono::steady_clock::now() < deadline) {
            for (auto& e : take()) all.push_back(std::move(e));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return all;
    }

private:
    std::string _key_name(unsigned keycode) const {
        KeySym sym = XkbKeycodeToKeysym(_d, static_cast<KeyCode>(keycode), 0, 0);
        const char* s = XKeysymToString(sym);
        return s ? s : "?";
    }

    Display* _d;
    Window _w;
};

}  // namespace krv::testing
