#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "platform/keyboard.h"

#if defined(KRV_HAVE_XTST) && !defined(_WIN32)
struct _XDisplay;  // Xlib's Display, kept out of this header
#endif

namespace krv {

// A simulator that is never available: every combination is a silent no-op.
class NoKeyboard final : public KeyboardSimulator {
public:
    bool available() const override { return false; }
    bool key_down(const std::string&) override { return false; }
    bool key_up(const std::string&) override { return false; }
};

#if defined(KRV_HAVE_XTST) && !defined(_WIN32)
// XTest fake key events on its own X connection. Only the key vocabulary is pressed, without
// regard to ASCII case, so "A" presses the a key (keys, not characters); any other name is
// refused.
class XTestKeyboard final : public KeyboardSimulator {
public:
    explicit XTestKeyboard(const std::string& display_name = {});
    ~XTestKeyboard() override;
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    bool available() const override { return _display != nullptr; }
    bool key_down(const std::string& name) override { return _send(name, true); }
    bool key_up(const std::string& name) override { return _send(name, false); }

private:
    bool _send(const std::string& name, bool press);
    ::_XDisplay* _display = nullptr;
    std::mutex _mutex;
};
#endif

#ifdef _WIN32
// SendInput with hardware scan codes, so games that read DirectInput see the keys too. Only
// the key vocabulary is pressed, in any ASCII case; any other name is refused.
class WindowsKeyboard final : public KeyboardSimulator {
public:
    explicit WindowsKeyboard(const Log& diagnostics) : _log(diagnostics.area("KRV KEYS")) {}
    bool available() const override { return true; }
    bool key_down(const std::string& name) override { return _send(name, true); }
    bool key_up(const std::string& name) override { return _send(name, false); }

private:
    bool _send(const std::string& name, bool press);
    Log _log;
};
#endif

}  // namespace krv
