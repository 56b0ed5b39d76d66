#pragma once
// Using windows as a keyboard and a screen reader do: key presses that travel like real ones,
// the names assistive technology reads, and the stops Tab reaches.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>
#include <ostream>

#include "support/qt_wait.h"

// Texts in failure messages as text, not as arrays of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace krv::testing {

// A key pressed and released on w; what w leaves alone goes on to its parents, as from a keyboard.
inline void press_key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Shows the window and makes it the active one, so that it has the keyboard focus.
inline bool make_active(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return wait_for([&] { return window->isActiveWindow(); }, 5);
}

inline QString accessible_name(QWidget* w) {
    QAccessibleInterface* face = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return face ? face->text(QAccessible::Name) : QString();
}

// The controls under root (buttons, check boxes, entries, sliders, text boxes) that give
// assistive technology no name, by class and object name.
inline QStringList unnamed_controls(QWidget* root) {
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w) ||
                             (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w));
        if (control && accessible_name(w).trimmed().isEmpty()) {
            unnamed << QString("%1 '%2'").arg(w->metaObject()->className(), w->objectName());
        }
    }
    return unnamed;
}

// The widget focused first and after each of `presses` Tab presses.
inline std::vector<QWidget*> tab_stops(QWidget* first, int presses) {
    first->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops{QApplication::focusWidget()};
    for (int i = 0; i < presses && QApplication::focusWidget(); ++i) {
        press_key(QApplication::focusWidget(), Qt::Key_Tab);
        stops.push_back(QApplication::focusWidget());
    }
    return stops;
}

// The accessible names of those stops.
inline QStringList tab_names(QWidget* first, int presses) {
    QStringList names;
    for (QWidget* w : tab_stops(first, presses)) names << accessible_name(w);
    return names;
}

}  // namespace krv::testing
