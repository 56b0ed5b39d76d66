#pragma once
#include <QString>

class QWidget;

namespace krv::ui {

// Modal message window with a "Tamam" button, centred on the screen; returns when closed.
void show_popup(QWidget* parent, const QString& title, const QString& message);
// Centres a top-level window on its screen, keeping its size.
void center_window(QWidget* window);

}  // namespace krv::ui
