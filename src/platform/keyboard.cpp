/*
 * Turns text such as "ctrl + a" into ordered presses and releases on a simulator passed in, and
 * builds the key names that the system keyboards accept. One base list feeds both the combinations
 * for the pickers and the vocabulary check, so the two agree on base keys. The press routine
 * splits the text, keeps its own stack of held keys and unwinds it on success and failure alike.
 */
#include "platform/keyboard.h"

#include <array>
#include <chrono>
#include <set>
#include <thread>

#include "core/ascii_text.h"

namespace krv {

namespace {

// A name added here passes the vocabulary check, so each system keyboard's name map needs it too;
// a longer name missing there falls through to the f-key arithmetic.
constexpr std::array<std::string_view, 15> NAMED_BASE_KEYS = {"enter", "tab",    "space",    "backspace", "esc",
                                                              "up",    "down",   "left",     "right",     "home",
                                                              "end",   "pageup", "pagedown", "insert",    "delete"};
constexpr std::array<std::string_view, 4> MODIFIER_KEYS = {"ctrl", "alt", "shift", "win"};

// The 63 base keys in the pickers' order: named keys, f1 to f12, a to z, 0 to 9.
std::vector<std::string> base_key_names() {
    std::vector<std::string> base(NAMED_BASE_KEYS.begin(), NAMED_BASE_KEYS.end());
    for (int i = 1; i <= 12; ++i) base.push_back("f" + std::to_string(i));
    for (char c = 'a'; c <= 'z'; ++c) base.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) base.emplace_back(1, c);
    return base;
}

}  // namespace

void sleep_seconds(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::vector<std::string> split_key_combo(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The <= admits one last round after a trailing plus: for "ctrl+" start reaches 5, the size,
    // and the empty piece is dropped.
    while (start <= text.size()) {
        auto plus = text.find('+', start);
        auto piece = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        auto b = piece.find_first_not_of(" \t\r\n");
        if (b != std::string_view::npos) {
            auto e = piece.find_last_not_of(" \t\r\n");
            names.emplace_back(piece.substr(b, e - b + 1));
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    return names;
}

bool simulate_keys_blocking(KeyboardSimulator& keyboard, std::string_view text, const SleepFn& sleep) {
    if (text.empty() || !keyboard.available()) return true;
    auto names = split_key_combo(text);
    if (names.empty()) return true;
    std::vector<std::string> held;
    auto release_held = [&] {
        for (auto it = held.rbegin(); it != held.rend(); ++it) keyboard.key_up(*it);
    };
    for (const auto& name : names) {
        // If "a" is refused in "ctrl+a", held contains only ctrl, and only ctrl is released.
        if (!keyboard.key_down(name)) {
            release_held();
            return false;
        }
        held.push_back(name);
    }
    sleep(0.1);
    while (!held.empty()) {
        std::string name = held.back();
        // Popped before the release, so a key whose key_up fails is not tried again by
        // release_held.
        held.pop_back();
        if (!keyboard.key_up(name)) {
            release_held();
            return false;
        }
    }
    return true;
}

std::vector<std::string> build_key_combos() {
    const std::vector<std::string> base = base_key_names();
    std::vector<std::string> combos = base;
    for (std::string_view mod : MODIFIER_KEYS) {
        for (const auto& key : base) combos.push_back(std::string(mod) + "+" + key);
    }
    return combos;
}

std::string key_vocabulary_name(std::string_view name) {
    static const std::set<std::string, std::less<>> VOCABULARY = [] {
        std::vector<std::string> names = base_key_names();
        names.insert(names.end(), MODIFIER_KEYS.begin(), MODIFIER_KEYS.end());
        return std::set<std::string, std::less<>>(names.begin(), names.end());
    }();
    const std::string lower = ascii_lower(name);
    return VOCABULARY.contains(lower) ? lower : std::string{};
}

}  // namespace krv
