/*
 * Observes an X display from outside the measured program and stamps what it sees with the steady
 * clock. KeyRecorder collects key presses on a thread of its own, from construction until
 * destruction, and hands out copies under a mutex. FirstFrameWatch has no thread: the server
 * queues window events on its connection, and wait() reads them in the caller. Both need ok() to
 * be true before their results mean anything.
 */
#include "x_observer.h"

#include <poll.h>

#include <map>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/record.h>

namespace krv::bench {

namespace {

Display* as_display(void* d) {
    return static_cast<Display*>(d);
}

}  // namespace

KeyRecorder::KeyRecorder(const std::string& display, const std::string& keysym_name) {
    Display* control = XOpenDisplay(display.c_str());
    // XRecordEnableContext blocks its connection for as long as it records, so a second one is
    // needed to switch it off.
    Display* data = XOpenDisplay(display.c_str());
    _control = control;
    _data = data;
    int major = 0, minor = 0;
    if (!control || !data || !XRecordQueryVersion(control, &major, &minor)) return;
    _keycode = XKeysymToKeycode(control, XStringToKeysym(keysym_name.c_str()));
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = KeyPress;
    XRecordClientSpec clients = XRecordAllClients;
    _context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
    XFree(range);
    // Makes sure the server has created the context before the other connection refers to it.
    XSync(control, False);
    if (!_context) return;
    _ok = true;
    _thread = std::thread([this, data] {
        XRecordEnableContext(data, _context, reinterpret_cast<XRecordInterceptProc>(&KeyRecorder::_on_data),
                             reinterpret_cast<char*>(this));
    });
}

KeyRecorder::~KeyRecorder() {
    if (_ok) {
        // Disabling makes the blocked call in the thread return; joining before that would hang.
        // The context and connections are released once the thread no longer uses them.
        XRecordDisableContext(as_display(_control), _context);
        XSync(as_display(_control), False);
        _thread.join();
        XRecordFreeContext(as_display(_control), _context);
    }
    if (_data) XCloseDisplay(as_display(_data));
    if (_control) XCloseDisplay(as_display(_control));
}

// Runs on the recording thread. The time is taken first, so waiting for the mutex does not add to
// it.
void KeyRecorder::_on_data(char* self, void* raw) {
    const auto now = Clock::now();
    auto* d = static_cast<XRecordInterceptData*>(raw);
    auto* recorder = reinterpret_cast<KeyRecorder*>(self);
    if (d->category == XRecordFromServer && d->data_len > 0) {
        // The top bit of an event's type flags events made by XSendEvent; the mask removes it
        // before the comparison.
        const unsigned type = d->data[0] & 0x7f;
        const unsigned keycode = d->data[1];
        if (type == KeyPress && keycode == recorder->_keycode) {
            std::lock_guard lock(recorder->_mutex);
            recorder->_presses.push_back(now);
        }
    }
    XRecordFreeData(d);
}

std::vector<Clock::time_point> KeyRecorder::presses() const {
    std::lock_guard lock(_mutex);
    return _presses;
}

FirstFrameWatch::FirstFrameWatch(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    _d = d;
    int error_base = 0;
    if (!d || !XDamageQueryExtension(d, &_damage_event, &error_base)) return;
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    _ok = true;
}

FirstFrameWatch::~FirstFrameWatch() {
    if (_d) XCloseDisplay(as_display(_d));
}

// On timeout `complete` stays false, though `mapped` may already be set.
FirstFrameWatch::Seen FirstFrameWatch::wait(std::chrono::milliseconds timeout) {
    Display* d = as_display(_d);
    Seen seen;
    // A program creates helper windows it never maps (Qt's client leader): the window is the
    // first top-level one mapped, its frame the first drawing in it after that.
    std::map<Window, Damage> created;
    Window window = 0;
    const auto deadline = Clock::now() + timeout;
    while (!seen.complete && Clock::now() < deadline) {
        if (!XPending(d)) {
            // Sleeps at most 5 ms without events, so the deadline is still checked on a quiet
            // display.
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            ::poll(&p, 1, 5);
            continue;
        }
        XEvent ev;
        XNextEvent(d, &ev);
        const auto now = Clock::now();
        // Override-redirect windows, such as menus and tooltips, are not candidates.
        if (ev.type == CreateNotify && !ev.xcreatewindow.override_redirect &&
            ev.xcreatewindow.parent == DefaultRootWindow(d)) {
            // Damage is tracked from creation, because a request made after the mapping could miss
            // the first drawing.
            created[ev.xcreatewindow.window] = XDamageCreate(d, ev.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (ev.type == MapNotify && !window && created.count(ev.xmap.window)) {
            window = ev.xmap.window;
            seen.mapped = now;
        } else if (ev.type == _damage_event + XDamageNotify && window &&
                   reinterpret_cast<XDamageNotifyEvent&>(ev).drawable == window) {
            seen.first_frame = now;
            seen.complete = true;
        }
    }
    for (const auto& [w, damage] : created) XDamageDestroy(d, damage);
    // Brings events still on their way into the queue, so the loop below can discard them too.
    XSync(d, False);
    while (XPending(d)) {  // what is left belongs to this program
        XEvent ev;
        XNextEvent(d, &ev);
    }
    return seen;
}

}  // namespace krv::bench
