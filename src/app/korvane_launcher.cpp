#include "app/korvane_launcher.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/app_identity.h"
#include "ui/popup.h"

#ifdef _WIN32
#include <shobjidl.h>
#endif

namespace krv {

void QtUiTimers::call_later(int ms, std::function<void()> fn) {
    QTimer::singleShot(ms, _context, [fn = std::move(fn)] {
        try {
            fn();
        } catch (...) {
        }
    });
}

KorvaneLauncher::KorvaneLauncher() : KorvaneLauncher(Options{}) {}

KorvaneLauncher::KorvaneLauncher(Options options)
    : _paths(std::move(options.paths)),
      _diagnostics(*options.diagnostics),
      _root(std::make_unique<ui::MainWindow>()),
      _ui_timers(_root.get()),
      _ui_tasks(_diagnostics),
      _notices(_ui_timers),
      _state(_paths.state_file, _clock) {
    // 1. Application identity (Windows groups the taskbar by it).
#ifdef _WIN32
    SetCurrentProcessExplicitAppUserModelID(std::wstring(WINDOWS_APP_ID.begin(), WINDOWS_APP_ID.end()).c_str());
#endif
    // 2. Main window.
    _root->setWindowTitle(QString::fromStdString(APP_WINDOW_TITLE));
    _root->resize(1280, 780);
    _root->setMinimumSize(1100, 700);
    _load_window_icons();
    // 3. Close button.
    _root->set_close_handler([this] { on_app_close(); });
    // 4. UI task queue, first pass 25 ms from now.
    _drain_timer.setSingleShot(true);
    QObject::connect(&_drain_timer, &QTimer::timeout, [this] { _drain_ui_tasks(); });
    _drain_timer.start(UiTaskQueue::PASS_INTERVAL_MS);
    // 5-11. Folders, the state file with its forced settings, and the start-up save.
    _paths.create_folders();
    _state.load_state();
    _state.update([](StateStore::Collections& c) {
        c.settings["tts_enabled"] = false;
        c.settings["tts_engine"] = "edge";
        c.settings["tts_edge_voice"] = "tr-TR-EmelNeural";
        c.settings["tts_voice_id"] = "";
        auto it = c.settings.find("tts_blocked_terms");
        if (it == c.settings.end() || !it->is_array() || it->empty()) {
            c.settings["tts_blocked_terms"] = default_settings()["tts_blocked_terms"];
        }
    });
    _state.save_state();
}

KorvaneLauncher::~KorvaneLauncher() {
    if (!_shutdown_started) on_app_close();
    _scheduler.shutdown();
}

void KorvaneLauncher::_load_window_icons() {
    const QString ico = QString::fromStdString((_paths.resource_dir / "app.ico").string());
    const QString png = QString::fromStdString((_paths.resource_dir / "256x256.png").string());
    QIcon window_icon(ico);
    if (!window_icon.availableSizes().isEmpty()) _root->setWindowIcon(window_icon);
    QIcon image(png);
    if (!image.availableSizes().isEmpty()) {
        _window_icon_image = image;
        // Every later top-level window takes this icon by default.
        QApplication::setWindowIcon(image);
        if (window_icon.availableSizes().isEmpty()) _root->setWindowIcon(image);
    }
}

int KorvaneLauncher::run() {
    _root->show();
    return QApplication::exec();
}

void KorvaneLauncher::_drain_ui_tasks() {
    _ui_tasks.drain_pass();
    if (_app_closing.load()) return;
    if (_root) _drain_timer.start(UiTaskQueue::PASS_INTERVAL_MS);
}

void KorvaneLauncher::show_popup(const std::string& title, const std::string& message) {
    ui::show_popup(_root.get(), QString::fromStdString(title), QString::fromStdString(message));
}

void KorvaneLauncher::center_window(QWidget* window) { ui::center_window(window); }

QWidget* KorvaneLauncher::_new_screen() {
    _notices.attach(nullptr);
    _dashboard.clear();
    return _root->new_screen();
}

void KorvaneLauncher::setup_dashboard() {
    QWidget* screen = _new_screen();
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::string username = json_as_text(_state.setting("tiktok_username"));
    ui::DashboardCommands commands;
    _dashboard = new ui::Dashboard(screen, username, user_email, std::move(commands));
    layout->addWidget(_dashboard);
    _notices.attach(_dashboard.data());
    build_general_panel();
}

void KorvaneLauncher::build_general_panel() {
    if (!_dashboard) return;
    QWidget* panel = _dashboard->general_frame;
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    // Everything but the trailing stretch is the previous build.
    while (layout->count() > 1) {
        QLayoutItem* item = layout->takeAt(0);
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    auto* title = new QLabel("GENEL", panel);
    QFont f("Arial", 16);
    f.setBold(true);
    title->setFont(f);
    title->setContentsMargins(0, 14, 0, 6);
    title->setAlignment(Qt::AlignHCenter);
    layout->insertWidget(layout->count() - 1, title);
}

void KorvaneLauncher::_cancel_all_runtime_timers() {}

void KorvaneLauncher::_clear_tts_queue_on_shutdown() {}

void KorvaneLauncher::_stop_every_sound() {}

void KorvaneLauncher::stop_all_runtime() {
    auto guarded = [](auto&& step) {
        try {
            step();
        } catch (...) {
        }
    };
    guarded([&] {
        _listening = false;
        connected = false;
    });
    guarded([&] { _cancel_all_runtime_timers(); });
    guarded([&] { _stop_every_sound(); });
}

void KorvaneLauncher::on_app_close() {
    if (_shutdown_started) return;
    _shutdown_started = true;
    _app_closing = true;
    _ui_tasks.close();
    _manual_stop = true;
    _listening = false;
    connected = false;
    internet_online = false;
    ++_connect_attempt;
    auto guarded = [](auto&& step) {
        try {
            step();
        } catch (...) {
        }
    };
    guarded([&] { _state.set_setting("tts_enabled", false); });
    guarded([&] { _cancel_all_runtime_timers(); });
    guarded([&] { _clear_tts_queue_on_shutdown(); });
    guarded([&] { _stop_every_sound(); });
    guarded([&] { _ui_tasks.discard_all(); });
    guarded([&] {
        _drain_timer.stop();
        _root->allow_close();
        _root->close();
        QCoreApplication::quit();
    });
}

}  // namespace krv
