/*
 * Presses and releases keys on Windows by turning a key name into a virtual key, that into a
 * hardware scan code, and sending one input event for it. Names pass through the shared vocabulary
 * first, and a zero from either lookup ends the call with false before anything is sent. Press and
 * release take the same path and differ only in one flag.
 */
#include "platform/keyboard_system.h"

#ifdef _WIN32
#include <windows.h>

#include <cctype>
#include <map>
#include <ostream>

namespace krv {

namespace {

struct VirtualKey {
    WORD vk = 0;
    bool extended = false;  // keys of the navigation block and the Windows key
};

// Gives vk 0 for a name outside the vocabulary, which the sender reads as a refusal.
VirtualKey virtual_key_for(const std::string& name) {
    static const std::map<std::string, VirtualKey> NAMED = {
        {"enter", {VK_RETURN}},
        {"tab", {VK_TAB}},
        {"space", {VK_SPACE}},
        {"backspace", {VK_BACK}},
        {"esc", {VK_ESCAPE}},
        {"up", {VK_UP, true}},
        {"down", {VK_DOWN, true}},
        {"left", {VK_LEFT, true}},
        {"right", {VK_RIGHT, true}},
        {"home", {VK_HOME, true}},
        {"end", {VK_END, true}},
        {"pageup", {VK_PRIOR, true}},
        {"pagedown", {VK_NEXT, true}},
        {"insert", {VK_INSERT, true}},
        {"delete", {VK_DELETE, true}},
        {"ctrl", {VK_CONTROL}},
        {"alt", {VK_MENU}},
        {"shift", {VK_SHIFT}},
        {"win", {VK_LWIN, true}},
    };
    const std::string key = key_vocabulary_name(name);
    if (key.empty()) return {};
    if (auto it = NAMED.find(key); it != NAMED.end()) return it->second;
    if (key.size() == 1) return {static_cast<WORD>(std::toupper(static_cast<unsigned char>(key[0])))};  // a-z, 0-9
    // For f4 the number is 4, so the result is VK_F1 + 3, which is VK_F4.
    return {static_cast<WORD>(VK_F1 + std::stoi(key.substr(1)) - 1)};  // f1 to f12, the rest of the vocabulary
}

}  // namespace

bool WindowsKeyboard::_send(const std::string& name, bool press) {
    VirtualKey key = virtual_key_for(name);
    if (key.vk == 0) return false;
    WORD scan = static_cast<WORD>(MapVirtualKeyW(key.vk, MAPVK_VK_TO_VSC));
    if (scan == 0) return false;
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    // wVk stays zero because KEYEVENTF_SCANCODE makes the system identify the key by wScan.
    input.ki.wScan = scan;
    input.ki.dwFlags = KEYEVENTF_SCANCODE | (key.extended ? KEYEVENTF_EXTENDEDKEY : 0) | (press ? 0 : KEYEVENTF_KEYUP);
    UINT sent = SendInput(1, &input, sizeof(INPUT));
    if (sent < 1) {
        // Windows blocks input into windows of a higher integrity level (an elevated game).
        _log.line("SendInput inserted " + std::to_string(sent) + " of 1 events for '" + name + "' (error " +
                  std::to_string(GetLastError()) + ")");
        return false;
    }
    return true;
}

}  // namespace krv
#endif
