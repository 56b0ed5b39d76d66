#pragma once
// Finding the open picker window and its rows, for widget and end-to-end tests.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace krv::testing {

// The visible top-level picker window of that object name: "gift_picker", "action_picker",
// "key_picker" or "sound_picker"; null when none is open.
inline QWidget* find_open_picker(const QString& object_name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == object_name && w->isVisible()) return w;
    }
    return nullptr;
}

// The texts of the rows shown now, top to bottom: the choices of a batch-rendered picker,
// the file names of the sound picker's page.
inline QStringList picker_rows(QWidget* picker) {
    QStringList texts;
    if (!picker) return texts;
    if (picker->objectName() == "sound_picker") {
        for (auto* l : picker->findChildren<QLabel*>("sound_name")) texts << l->text();
    } else {
        for (auto* b : picker->findChildren<QPushButton*>("picker_choice")) texts << b->text();
    }
    return texts;
}

// Types text into a widget a key at a time: press, then release, as a keyboard does.
inline void type_into(QWidget* w, const QString& text) {
    for (QChar c : text) {
        const int key = c.isLetter() && c.toUpper().unicode() < 0x80 ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                                                     : c.toUpper().unicode();
        const auto mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, mods, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Clicks the first row showing that text ("Seç" on a sound row); false when there is none.
inline bool click_picker_row(QWidget* picker, const QString& text) {
    if (!picker) return false;
    if (picker->objectName() == "sound_picker") {
        for (auto* row : picker->findChildren<QWidget*>("sound_row")) {
            auto* name = row->findChild<QLabel*>("sound_name");
            if (name && name->text() == text) {
                row->findChild<QPushButton*>("sound_pick")->click();
                return true;
            }
        }
        return false;
    }
    for (auto* b : picker->findChildren<QPushButton*>("picker_choice")) {
        if (b->text() == text) {
            b->click();
            return true;
        }
    }
    return false;
}

}  // namespace krv::testing
