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
      _state(_paths.state_file, _clock),
      _services(std::move(options.services)),
      _http(net::HttpClientOptions{.ca_bundle = _services.ca_bundle}),
      _protector((_paths.create_folders(), platform::make_user_data_protector(_paths.app_data_dir, _diagnostics))),
      _signin(_http, net::SigninSettings{.service_url = _services.service_url}, _paths.signin_file, _protector.get(),
              _diagnostics),
      _probe([&] {
          auto probe = net::ProbeSettings::from_service(_services);
          probe.timeout_s = options.probe_timeout_s;
          return probe;
      }()),
      _internet([this](const std::atomic<bool>& cancel) { return _probe.check_internet_connection(&cancel); },
                _ui_tasks, *this, net::InternetMonitorSettings{.interval_s = options.internet_check_interval_s}),
      _live_clients(_services.live_url, _diagnostics),
      _connection(_live_clients, _scheduler, _ui_tasks, _state, _notices, _logs, _intake,
                  live::ConnectionHooks{
                      .app_closing = [this] { return _app_closing.load(); },
                      .internet_online = [this] { return _internet.internet_online(); },
                      .stop_all_runtime = [this] { stop_all_runtime(); },
                      .reset_connection_state = [this] { _reset_connection_state(); },
                  },
                  _diagnostics) {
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
    // 5-11. The state file with its forced settings, and the start-up save (the folders
    // were made before the data protection was set up).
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
    // 13-14. One probe now, then the monitor.
    _internet.probe_now();
    _internet.start_internet_monitor();
    // 17. The stored sign-in when online, else the offline screen.
    if (_internet.internet_online()) {
        check_auto_login();
    } else {
        show_offline_screen();
    }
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
    guarded([&] { _connection.mark_not_listening(); });
    guarded([&] { _cancel_all_runtime_timers(); });
    guarded([&] { _stop_every_sound(); });
    guarded([&] { _connection.stop_client(); });
}

void KorvaneLauncher::_reset_connection_state() {}

void KorvaneLauncher::on_app_close() {
    if (_shutdown_started) return;
    _shutdown_started = true;
    _app_closing = true;
    _ui_tasks.close();
    _connection.end_by_outside_stop();
    _connection.mark_not_listening();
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
    guarded([&] { _connection.stop_client(true); });
    guarded([&] { _internet.shutdown(); });
    guarded([&] { _http.close(); });
    guarded([&] { _ui_tasks.discard_all(); });
    guarded([&] {
        _drain_timer.stop();
        _root->allow_close();
        _root->close();
        QCoreApplication::quit();
    });
}

}  // namespace krv
