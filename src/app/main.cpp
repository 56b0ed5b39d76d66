#include <QApplication>

#include "app/korvane_launcher.h"
#include "ui/theme.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    krv::ui::apply_theme(app);  // the look is set once, before the main window exists
    krv::KorvaneLauncher launcher;
    return launcher.run();
}
