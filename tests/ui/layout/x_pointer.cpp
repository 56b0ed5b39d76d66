/*
 * Sends synthetic pointer motion and wheel buttons through XTest on one display connection, opened
 * and closed with the object; each action ends in sync().
 */
#include "ui/layout/x_pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace krv::testing {

namespace {
Display* as_display(void* d) {
    return static_cast<Display*>(d);
}
}  // namespace

XPointer::XPointer() : _display(XOpenDisplay(nullptr)) {}

XPointer::~XPointer() {
    if (_display) XCloseDisplay(as_display(_display));
}

void XPointer::move_to(int x, int y) {
    // Screen -1 keeps the pointer's current screen, and the final 0 means no delay.
    XTestFakeMotionEvent(as_display(_display), -1, x, y, 0);
    sync();
}

void XPointer::wheel_click(bool down) {
    const unsigned button = down ? 5 : 4;
    XTestFakeButtonEvent(as_display(_display), button, True, 0);
    XTestFakeButtonEvent(as_display(_display), button, False, 0);
    sync();
}

void XPointer::sync() {
    XSync(as_display(_display), False);
}

}  // namespace krv::testing
