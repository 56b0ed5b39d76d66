#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"

namespace krv {

// Blocks the calling thread for the given seconds (tests pass a recorder instead).
using SleepFn = std::function<void(double seconds)>;
void sleep_seconds(double seconds);

// The operating system's keyboard-input simulator: key down and key up by key name.
class KeyboardSimulator {
public:
    virtual ~KeyboardSimulator() = default;
    // False when there is no simulator (no display, unsupported OS): every press is a no-op.
    virtual bool available() const = 0;
    // False when the name is not accepted or the event could not be sent.
    virtual bool key_down(const std::string& name) = 0;
    virtual bool key_up(const std::string& name) = 0;
};

// "ctrl + a", "ctrl++a" -> {"ctrl", "a"}: split at "+", blanks trimmed, empty names dropped,
// letters kept as written.
std::vector<std::string> split_key_combo(std::string_view text);

// Presses and releases the combination: modifiers down in order, main key down, a 0.1 s
// hold, main key up, modifiers up in reverse order. A step the simulator rejects ends the
// call (false); keys this call already holds down are released so no modifier stays stuck.
// An empty combination or a missing simulator is a silent no-op (true).
bool simulate_keys_blocking(KeyboardSimulator& keyboard, std::string_view text, const SleepFn& sleep = sleep_seconds);

// The 315 combinations the key pickers offer: 63 base keys alone, then ctrl+, alt+, shift+
// and win+ each base key.
std::vector<std::string> build_key_combos();

// The names the system keyboards press: the base keys and modifiers the pickers offer, in
// any letter case ("Ctrl", "F4", "A"). Gives the name in lower case, or "" for any other
// name, which the keyboards refuse: an action typed or received in a profile can reach no
// power, sleep, media or other key outside that list.
std::string key_vocabulary_name(std::string_view name);

// XTest on Linux (display_name empty: $DISPLAY), SendInput on Windows, else a simulator
// that is never available. Diagnostic lines go to `diagnostics`.
std::unique_ptr<KeyboardSimulator> make_system_keyboard(const Log& diagnostics, const std::string& display_name = {});

}  // namespace krv
