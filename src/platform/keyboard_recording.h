#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace krv {

// A simulator that writes down what it was asked to do ("down:ctrl", "up:ctrl"), for tests
// and for a dry run. Names listed in `reject` make key_down fail.
class RecordingKeyboard final : public KeyboardSimulator {
public:
    bool available() const override { return is_available; }
    bool key_down(const std::string& name) override { return _record("down:", name); }
    bool key_up(const std::string& name) override { return _record("up:", name); }

    std::vector<std::string> events() const {
        std::lock_guard lock(_mutex);
        return _events;
    }
    void add_event(const std::string& event) {
        std::lock_guard lock(_mutex);
        _events.push_back(event);
    }

    bool is_available = true;
    std::vector<std::string> reject;

private:
    bool _record(const char* kind, const std::string& name) {
        std::lock_guard lock(_mutex);
        for (const auto& r : reject) {
            if (r == name) return false;
        }
        _events.push_back(kind + name);
        return true;
    }
    mutable std::mutex _mutex;
    std::vector<std::string> _events;
};

}  // namespace krv
