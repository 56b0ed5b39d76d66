/*
 * Sends fake key events to an X server through a connection opened in the constructor and closed
 * in the destructor. A name goes through the shared vocabulary to a keysym, then to the keycode
 * that the keyboard mapping gives it. A null display is the one sign of an unusable keyboard, and
 * both available() and the send path test it.
 */
#include "platform/keyboard_system.h"

#if defined(KRV_HAVE_XTST) && !defined(_WIN32)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <map>

namespace krv {

namespace {

KeySym keysym_for(const std::string& name) {
    static const std::map<std::string, KeySym> NAMED = {
        {"enter", XK_Return},       {"tab", XK_Tab},       {"space", XK_space},   {"backspace", XK_BackSpace},
        {"esc", XK_Escape},         {"up", XK_Up},         {"down", XK_Down},     {"left", XK_Left},
        {"right", XK_Right},        {"home", XK_Home},     {"end", XK_End},       {"pageup", XK_Page_Up},
        {"pagedown", XK_Page_Down}, {"insert", XK_Insert}, {"delete", XK_Delete}, {"ctrl", XK_Control_L},
        {"alt", XK_Alt_L},          {"shift", XK_Shift_L}, {"win", XK_Super_L},
    };
    const std::string key = key_vocabulary_name(name);
    if (key.empty()) return NoSymbol;
    if (auto it = NAMED.find(key); it != NAMED.end()) return it->second;
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return XK_a + (key[0] - 'a');
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return XK_0 + (key[0] - '0');
    return XK_F1 + (std::stoi(key.substr(1)) - 1);  // f1 to f12, the rest of the vocabulary
}

}  // namespace

XTestKeyboard::XTestKeyboard(const std::string& display_name) {
    Display* d = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (!d) return;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // Without the extension the connection is closed here and _display stays null, so the
    // destructor does not close it again.
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(d);
        return;
    }
    _display = d;
}

XTestKeyboard::~XTestKeyboard() {
    if (_display) XCloseDisplay(_display);
}

bool XTestKeyboard::_send(const std::string& name, bool press) {
    if (!_display) return false;
    KeySym sym = keysym_for(name);
    if (sym == NoSymbol) return false;
    std::lock_guard lock(_mutex);
    KeyCode code = XKeysymToKeycode(_display, sym);
    // Zero means that no key in the mapping carries this keysym.
    if (code == 0) return false;
    if (!XTestFakeKeyEvent(_display, code, press ? True : False, CurrentTime)) return false;
    // Xlib buffers requests; without the flush a key down could sit unsent through the hold that
    // follows.
    XFlush(_display);
    return true;
}

}  // namespace krv
#endif
