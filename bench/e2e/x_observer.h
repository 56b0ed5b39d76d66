#pragma once
// What the X server sees, timed on the steady clock: key presses of every client (the RECORD
// extension, so no window needs the focus) and the first frame drawn in a new top-level
// window (the DAMAGE extension).
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace krv::bench {

using Clock = std::chrono::steady_clock;

class KeyRecorder {
public:
    // Records key presses of `keysym_name` on `display` from now on; false in ok() when the
    // server offers no RECORD extension.
    KeyRecorder(const std::string& display, const std::string& keysym_name);
    ~KeyRecorder();
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;

    bool ok() const { return _ok; }
    std::vector<Clock::time_point> presses() const;

private:
    static void _on_data(char* self, void* data);

    void* _control = nullptr;  // Display*
    void* _data = nullptr;     // Display*
    unsigned long _context = 0;
    unsigned _keycode = 0;
    bool _ok = false;
    mutable std::mutex _mutex;
    std::vector<Clock::time_point> _presses;
    std::thread _thread;
};

// Waits for the next top-level window that any client creates and maps on `display`.
class FirstFrameWatch {
public:
    explicit FirstFrameWatch(const std::string& display);
    ~FirstFrameWatch();
    FirstFrameWatch(const FirstFrameWatch&) = delete;
    FirstFrameWatch& operator=(const FirstFrameWatch&) = delete;

    bool ok() const { return _ok; }
    struct Seen {
        Clock::time_point mapped{};
        Clock::time_point first_frame{};
        bool complete = false;
    };
    // From now until `timeout`: when the window was mapped and when its first drawing arrived.
    Seen wait(std::chrono::milliseconds timeout);

private:
    void* _d = nullptr;  // Display*
    int _damage_event = 0;
    bool _ok = false;
};

}  // namespace krv::bench
