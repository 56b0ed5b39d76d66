/*
 * Shows a short message in a modal dialog and positions top-level windows in the middle of their
 * screen. show_popup() builds the dialog on the stack, has center_window() place it before it
 * appears, and then blocks in exec() until the user closes it.
 */
#include "ui/popup.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/geometry.h"

namespace krv::ui {

void center_window(QWidget* window) {
    if (!window) return;
    // A window given a size keeps it; one without takes the size its contents ask for.
    if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QSize size = window->size();
    const QRect area = screen->geometry();
    // The position is worked out from the screen's size alone, so the screen's own origin is added
    // when moving. On a second screen starting at x = 1920, an offset of 100 becomes 2020; without
    // the origin the window would land on another screen.
    const Point p = center_position(size.width(), size.height(), area.width(), area.height());
    window->move(area.x() + p.x, area.y() + p.y);
}

void show_popup(QWidget* parent, const QString& title, const QString& message) {
    QDialog dialog(parent);
    dialog.setObjectName("popup");
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    dialog.setFixedSize(360, 180);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(0);
    auto* heading = new QLabel(title, &dialog);
    QFont bold = heading->font();
    bold.setPointSize(16);
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    layout->addSpacing(8);
    auto* text = new QLabel(message, &dialog);
    text->setObjectName("popup_message");
    text->setWordWrap(true);
    // 320 is the dialog's 360 less the two side margins of 20, so the message wraps exactly within
    // them.
    text->setFixedWidth(320);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addStretch(1);
    auto* ok = new QPushButton("Tamam", &dialog);
    ok->setFixedWidth(120);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    center_window(&dialog);
    dialog.setFixedSize(360, 180);
    dialog.exec();
}

}  // namespace krv::ui
