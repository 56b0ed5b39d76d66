/*
 * Turns a close request into a call of the close handler until allow_close() has been called; from
 * then on the window accepts it.
 */
#include "ui/main_window.h"

#include <QCloseEvent>

namespace krv::ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("root");
}

QWidget* MainWindow::new_screen() {
    if (QWidget* old = takeCentralWidget()) old->deleteLater();
    auto* screen = new QWidget(this);
    setCentralWidget(screen);
    return screen;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (_closing_allowed) {
        event->accept();
        return;
    }
    event->ignore();
    if (_on_close) _on_close();
}

}  // namespace krv::ui
