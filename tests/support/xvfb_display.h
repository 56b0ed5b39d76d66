#pragma once
// A private Xvfb display and a receiver window that records the keys it is sent.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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
