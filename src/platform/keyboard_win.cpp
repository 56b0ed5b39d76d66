#include "platform/keyboard_system.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <map>
#include <ostream>

namespace krv {

namespace {

struct VirtualKey {
    WORD vk = 0;
    bool extended = false;  // keys of the navigation block and the Windows key
};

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
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (auto it = NAMED.find(lower); it != NAMED.end()) return it->second;
    if (lower.size() == 1 && ((lower[0] >= 'a' && lower[0] <= 'z') || (lower[0] >= '0' && lower[0] <= '9'))) {
        return {static_cast<WORD>(std::toupper(static_cast<unsigned char>(lower[0])))};
    }
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f' &&
        std::all_of(lower.begin() + 1, lower.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int n = std::stoi(lower.substr(1));
        if (n >= 1 && n <= 24) return {static_cast<WORD>(VK_F1 + n - 1)};
    }
    return {};
}

}  // namespace

bool WindowsKeyboard::_send(const std::string& name, bool press) {
    VirtualKey key = virtual_key_for(name);
    if (key.vk == 0) return false;
    WORD scan = static_cast<WORD>(MapVirtualKeyW(key.vk, MAPVK_VK_TO_VSC));
    if (scan == 0) return false;
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = scan;
    input.ki.dwFlags = KEYEVENTF_SCANCODE | (key.extended ? KEYEVENTF_EXTENDEDKEY : 0) | (press ? 0 : KEYEVENTF_KEYUP);
    UINT sent = SendInput(1, &input, sizeof(INPUT));
    if (sent < 1) {
        // Windows blocks input into windows of a higher integrity level (an elevated game).
        _diagnostics << "[KRV KEYS] SendInput inserted " << sent << " of 1 events for '" << name << "' (error "
                     << GetLastError() << ")" << std::endl;
        return false;
    }
    return true;
}

}  // namespace krv
#endif
