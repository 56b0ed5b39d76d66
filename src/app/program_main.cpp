#include "app/program_main.h"

#include <QApplication>

#include "app/korvane_launcher.h"
#include "app/quit_signals.h"
#include "ui/theme.h"

namespace krv {

int run_program(int argc, char** argv, const std::function<void(KorvaneLauncher&)>& started) {
    QApplication app(argc, argv);
    ui::apply_theme(app);  // the look is set once, before the main window exists
    KorvaneLauncher launcher;
    // kill, Ctrl+C and a session's log-out close the program the way its close control does.
    QuitSignals quit_signals([&launcher] { launcher.on_app_close(); });
    if (started) started(launcher);
    return launcher.run();
}

}  // namespace krv
