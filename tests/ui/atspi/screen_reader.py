#!/usr/bin/env python3
"""A screen reader's walk over the program's dashboard, through AT-SPI.

Given the program's process id: finds the connect button, the "Aktif Et" check box and the
new-action form's controls by their names, ticks "Tuş Simülasyonu", moves the focus into the
form and tabs through it with real key presses (XTest on $DISPLAY), then presses "Tuş Seç" and
finds the key picker's search entry by its name. Exits 0 when everything was found in order.
"""
import ctypes
import os
import sys
import time

import pyatspi

TIMEOUT_S = 20.0
TAB_KEYSYM = 0xFF09
TEXT_ROLES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT}


def say(text):
    print(f"[KRV ATSPI] {text}", flush=True)


def fail(text):
    say(text)
    sys.exit(1)


def wait(what, find):
    """Polls find() until it gives something other than None, or fails after the time limit."""
    end = time.monotonic() + TIMEOUT_S
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # a node that went away while it was read
            found = None
        if found is not None:
            return found
        time.sleep(0.1)
    fail(f"not found: {what}")


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def named(root, name, roles):
    for node in walk(root):
        if node.name == name and node.getRole() in roles:
            return node
    return None


def has_state(node, state):
    return node.getState().contains(state)


def focused(root):
    for node in walk(root):
        if has_state(node, pyatspi.STATE_FOCUSED):
            return node
    return None


def press(node, action_names):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in action_names:
            action.doAction(i)
            return
    fail(f"{node.name!r} offers none of {sorted(action_names)}")


class Keyboard:
    """Key presses through the X server's XTest extension, as a keyboard makes them."""

    def __init__(self):
        self._x = ctypes.CDLL("libX11.so.6")
        self._xtst = ctypes.CDLL("libXtst.so.6")
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self._x.XFlush.argtypes = [ctypes.c_void_p]
        self._xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self._display = self._x.XOpenDisplay(os.environ.get("DISPLAY", "").encode())
        if not self._display:
            fail("no X display")

    def tap(self, keysym):
        code = self._x.XKeysymToKeycode(self._display, keysym)
        self._xtst.XTestFakeKeyEvent(self._display, code, 1, 0)
        self._xtst.XTestFakeKeyEvent(self._display, code, 0, 0)
        self._x.XFlush(self._display)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)

    def program():
        for app in desktop:
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    app = wait("the program on the accessibility bus", program)
    wait("the connect button BAĞLAN", lambda: named(app, "BAĞLAN", {pyatspi.ROLE_PUSH_BUTTON}))
    wait("the check box Aktif Et", lambda: named(app, "Aktif Et", {pyatspi.ROLE_CHECK_BOX}))
    say("found BAĞLAN and Aktif Et")

    name_entry = wait("the entry Aksiyon adı", lambda: named(app, "Aksiyon adı", TEXT_ROLES))
    # The form: the nearest frame around the name entry that also holds the form's button.
    form = name_entry.parent
    while form is not None and named(form, "AKSİYON EKLE", {pyatspi.ROLE_PUSH_BUTTON}) is None:
        form = form.parent
    if form is None:
        fail("no frame holds both Aksiyon adı and AKSİYON EKLE")
    keys = wait("the check box Tuş Simülasyonu", lambda: named(form, "Tuş Simülasyonu", {pyatspi.ROLE_CHECK_BOX}))
    press(keys, {"toggle", "press", "click"})
    wait("Tuş Simülasyonu ticked", lambda: True if has_state(keys, pyatspi.STATE_CHECKED) else None)

    name_entry.queryComponent().grabFocus()
    wait("the focus in Aksiyon adı", lambda: True if has_state(name_entry, pyatspi.STATE_FOCUSED) else None)
    keyboard = Keyboard()
    for expected in ["Tuş Simülasyonu", "Tuşlar", "Tuş Seç", "Ses Çalma", "AKSİYON EKLE"]:
        keyboard.tap(TAB_KEYSYM)

        def reached(name=expected):
            node = focused(form)
            return node if node is not None and node.name == name else None

        wait(f"Tab to {expected!r}", reached)
        say(f"Tab reached {expected}")

    pick_keys = wait("the button Tuş Seç", lambda: named(form, "Tuş Seç", {pyatspi.ROLE_PUSH_BUTTON}))
    press(pick_keys, {"press", "click"})
    search = wait("the key picker's search entry Ara", lambda: named(app, "Ara", TEXT_ROLES))
    say(f"found the search entry {search.name!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
