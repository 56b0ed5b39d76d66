/*
 * Chooses the keyboard simulator: the platform is fixed at compile time, and an XTest keyboard
 * that did not become available is swapped at run time for the no-op one.
 */
#include "platform/keyboard_system.h"

namespace krv {

std::unique_ptr<KeyboardSimulator> make_system_keyboard(const Log& diagnostics, const std::string& display_name) {
#ifdef _WIN32
    (void)display_name;
    return std::make_unique<WindowsKeyboard>(diagnostics);
#elif defined(KRV_HAVE_XTST)
    (void)diagnostics;
    auto keyboard = std::make_unique<XTestKeyboard>(display_name);
    if (keyboard->available()) return keyboard;
    return std::make_unique<NoKeyboard>();
#else
    (void)diagnostics;
    (void)display_name;
    return std::make_unique<NoKeyboard>();
#endif
}

}  // namespace krv
