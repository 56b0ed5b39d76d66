#include "app/program_main.h"

#include <QApplication>
#include <iostream>

#include "app/korvane_launcher.h"
#include "app/quit_signals.h"
#include "app/single_instance.h"
#include "ui/theme.h"

namespace krv {

namespace {

void bring_forward(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

int run_program(int argc, char** argv, const std::function<void(KorvaneLauncher&)>& started) {
    QApplication app(argc, argv);
    // Before anything reads or writes the app-data folder: a second copy there would save over
    // the first one's changes, so it only brings the running copy forward and ends.
    KorvaneLauncher::Options options;
    SingleInstance instance(options.paths.app_data_dir, *options.diagnostics);
    if (instance.claim() == SingleInstance::Start::already_running) return ALREADY_RUNNING_EXIT_CODE;
    ui::apply_theme(app);  // the look is set once, before the main window exists
    KorvaneLauncher launcher(std::move(options));
    launcher.start();
    instance.on_bring_forward([&launcher] { bring_forward(launcher.root()); });
    // kill, Ctrl+C and a session's log-out close the program the way its close control does.
    QuitSignals quit_signals([&launcher] { launcher.on_app_close(); });
    if (started) started(launcher);
    const int code = launcher.run();
    instance.on_bring_forward({});
    return code;
}

}  // namespace krv
