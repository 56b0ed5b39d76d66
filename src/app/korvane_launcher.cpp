#include "app/korvane_launcher.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "app/app_identity.h"
#include "app/startup_housekeeping.h"
#include "core/utf8_path.h"
#include "core/voice_name.h"
#include "live/trigger_event_handlers.h"
#include "speech/component_folders.h"
#include "speech/voxora_loader.h"
#include "state/setting_keys.h"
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
      _state(_paths.state_file, _clock, &_save_notices),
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
                _ui_tasks, _screens, net::InternetMonitorSettings{.interval_s = options.internet_check_interval_s}),
      _gift_catalogue(get_gift_dirs(_paths)),
      _keyboard(make_system_keyboard(_diagnostics)),
      _sound_library(_paths),
      _sound_messages(_notices, [this](const std::string& t, const std::string& m) { show_popup(t, m); }),
      _sound_player(_sound_library, &_mixer, _os_wav.get(), _ui_tasks, _sound_messages, _action_audio),
      _sound_preview(_sound_library, &_mixer, _os_wav.get(), _sound_messages),
      _speech_ctx{_state, _clock, _sleeper, _ui_tasks, _speech_labels, _tts_generation, _app_closing, _diagnostics},
      _voxora(speech::voxora_search_folders(_paths), _diagnostics, speech::voxora_install_folder(_paths)),
      _speech_engine(_speech_ctx, _voxora, _speech_output),
      _tts(_speech_ctx, _speech_engine),
      _voxora_update(
          {.voxora = _voxora,
           .engine = _speech_engine,
           .worker = _tts,
           .state = _state,
           .ui = _ui_tasks,
           .clock = _clock,
           .internet_online = _internet.internet_online_flag(),
           .app_closing = _app_closing,
           .view = _update_labels},
          {.tool = options.voxora_update_tool.empty() ? speech::voxora_update_tool(_paths) : options.voxora_update_tool,
           .install_dir = speech::voxora_install_folder(_paths),
           .service_url = _services.service_url,
           .public_key = _services.update_public_key,
           .ca_bundle = _services.ca_bundle,
           .time_limit_s = options.voxora_update_time_limit_s}),
      _live_clients(_services, _paths.program_dir, _diagnostics),
      _connection(_live_clients, _scheduler, _ui_tasks, _state, _notices, _logs, _intake,
                  live::ConnectionHooks{
                      .app_closing = [this] { return _app_closing.load(); },
                      .internet_online = [this] { return _internet.internet_online(); },
                      .stop_all_runtime = [this] { stop_all_runtime(); },
                      .reset_connection_state = [this] { _reset_connection_state(); },
                  },
                  _diagnostics) {
    // Application identity (Windows groups the taskbar by it).
#ifdef _WIN32
    SetCurrentProcessExplicitAppUserModelID(std::wstring(WINDOWS_APP_ID.begin(), WINDOWS_APP_ID.end()).c_str());
#endif
    // Main window.
    _root->setWindowTitle(QString::fromStdString(APP_WINDOW_TITLE));
    _root->resize(1280, 780);
    _root->setMinimumSize(1100, 700);
    _load_window_icons();
    // Close button.
    _root->set_close_handler([this] { on_app_close(); });
    _speech_labels.bind([this] { _chat_reading_ui.update_tts_status_label(); },
                        [this] { _chat_reading_ui.update_tts_engine_status(); });
    _update_labels.bind([this](const std::string& text) { notify(text); },
                        [this] { _chat_reading_ui.show_update_checking(); },
                        [this] { _chat_reading_ui.update_tts_engine_status(); });
    _drain_timer.setSingleShot(true);
    QObject::connect(&_drain_timer, &QTimer::timeout, [this] { _drain_ui_tasks(); });
    // Work posted from another thread into an empty queue runs at the event loop's next turn;
    // the timer stays as the backstop for what a bounded pass leaves.
    _ui_tasks.set_wake([this] {
        QMetaObject::invokeMethod(
            &_drain_timer, [this] { _drain_ui_tasks(); }, Qt::QueuedConnection);
    });
}

void KorvaneLauncher::start() {
    // UI task queue, first pass 25 ms from now.
    _drain_timer.start(UiTaskQueue::PASS_INTERVAL_MS);
    // The voice component's version decides whether speech may use it.
    _voxora_update.measure_component_version();
    // What saves killed half way left behind goes before anything is read.
    StartupHousekeeping housekeeping(_paths, _diagnostics, _speech_engine.temp_dir());
    housekeeping.remove_interrupted_saves();
    // The state file with its forced settings, and the start-up save (the folders
    // were made before the data protection was set up).
    _state.load_state();
    if (_state.saving_suspended()) {
        _diagnostics.area("KRV APP").line("state file " + path_to_utf8(_paths.state_file) +
                                          " could not be read or copied aside; this session saves nothing");
        // Once the event loop runs, over whichever screen start-up ends on.
        _ui_timers.call_later(0, [this] { show_popup(STATE_UNREADABLE_TITLE, STATE_UNREADABLE_MESSAGE); });
    }
    _state.update([](StateStore::Collections& c) { apply_start_settings(c.settings); });
    _tts_enabled_at = 0.0;
    _state.save_state();
    housekeeping.report(_gift_catalogue, _voxora);
    // The sound pack is copied to the user's sound folder in the background.
    _sound_sync.start();
    _connection.set_handlers(_live_handlers());
    // One probe now, then the monitor.
    _internet.probe_now();
    _internet.start_internet_monitor();
    // The chat-reading status refresh, once a second for the program's whole life.
    _chat_reading_ui.start_status_refresh();
    // A missing or outdated voice component is repaired in the background.
    if (_internet.internet_online() && !_voxora.supported()) _voxora_update.start_voxora_auto_update(true);
    // The stored sign-in when online, else the offline screen.
    if (_internet.internet_online()) {
        _screens.check_auto_login();
    } else {
        _screens.show_offline_screen();
    }
}

KorvaneLauncher::~KorvaneLauncher() {
    if (!_shutdown_started) on_app_close();
    _scheduler.shutdown();
}

void KorvaneLauncher::_load_window_icons() {
    const QString ico = QString::fromStdString(path_to_utf8(_paths.resource_dir / "app.ico"));
    const QString png = QString::fromStdString(path_to_utf8(_paths.resource_dir / "256x256.png"));
    QIcon window_icon(ico);
    if (!window_icon.availableSizes().isEmpty()) _root->setWindowIcon(window_icon);
    QIcon image(png);
    if (!image.availableSizes().isEmpty()) {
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
    // A task's modal popup runs a nested event loop; a wake-up reaching it waits for the
    // outer pass to end, so tasks still run in posting order.
    if (_draining) return;
    _draining = true;
    _logs.hold();
    _ui_tasks.drain_pass();
    _logs.release();
    _draining = false;
    if (_app_closing.load()) return;
    if (_root) _drain_timer.start(UiTaskQueue::PASS_INTERVAL_MS);
}

void KorvaneLauncher::show_popup(const std::string& title, const std::string& message) {
    ui::show_popup(_root.get(), QString::fromStdString(title), QString::fromStdString(message));
}

void KorvaneLauncher::_cancel_all_runtime_timers() {
    _trigger_chain.discard_pending();
}

void KorvaneLauncher::_clear_tts_queue_on_shutdown() {
    _tts.stop_tts();
}

void KorvaneLauncher::_stop_every_sound() {
    try {
        _speech_engine.stop_speech_channel();
    } catch (...) {
        _diagnostics.area("KRV APP").swallowed("the speech channel did not stop");
    }
    _sound_player.stop_every_sound();
}

void KorvaneLauncher::stop_all_runtime() {
    auto guarded = [this](auto&& step) {
        try {
            step();
        } catch (...) {
            _diagnostics.area("KRV APP").swallowed("a stop step failed");
        }
    };
    guarded([&] { _connection.mark_not_listening(); });
    guarded([&] { _cancel_all_runtime_timers(); });
    guarded([&] { _actions._clear_action_queue(); });
    guarded([&] { _sound_preview.stop_sound_preview(); });
    guarded([&] { _tts.stop_tts(); });
    guarded([&] { _stop_every_sound(); });
    guarded([&] { _connection.stop_client(); });
}

void KorvaneLauncher::_reset_connection_state() {
    _trigger_chain.reset_for_connection();
    _actions.deleted_action_ids().clear();
    _gate.clear_spam_tracker();
}

live::LiveHandlers KorvaneLauncher::_live_handlers() {
    // The handlers of one attempt are cheap views over the parts; each event builds its own.
    auto with = [this](void (live::TriggerEventHandlers::*method)(const live::Value&)) {
        return [this, method](const live::Value& event, live::AttemptId attempt) {
            auto handlers =
                _trigger_chain.attempt_handlers(attempt, _connection.attempt_flag(), _connection.listening_flag());
            (handlers.*method)(event);
        };
    };
    live::LiveHandlers h;
    h.on_comment = [this](const live::Value& event, live::AttemptId attempt) {
        live::CommentHandler handler(
            {_state, _clock, _ui_tasks, _logs, _intake, _gift_names, _chat_gifts, _comment_reader}, attempt,
            _connection.attempt_flag(), _connection.listening_flag());
        handler.on_comment(event);
    };
    h.on_gift = with(&live::TriggerEventHandlers::on_gift);
    h.on_like = with(&live::TriggerEventHandlers::on_like);
    h.on_follow = with(&live::TriggerEventHandlers::on_follow);
    h.on_share = with(&live::TriggerEventHandlers::on_share);
    h.on_subscribe = with(&live::TriggerEventHandlers::on_subscribe);
    h.on_sub_notify = with(&live::TriggerEventHandlers::on_sub_notify);
    return h;
}

void KorvaneLauncher::on_app_close() {
    if (_shutdown_started) return;
    _shutdown_started = true;
    _app_closing = true;
    _action_test_runs.on_app_close();
    _ui_tasks.close();
    _ui_tasks.set_wake({});
    _connection.end_by_outside_stop();
    _connection.mark_not_listening();
    auto guarded = [this](auto&& step) {
        try {
            step();
        } catch (...) {
            _diagnostics.area("KRV APP").swallowed("a stop step failed");
        }
    };
    guarded([&] {
        _state.set_setting(setting_key::TTS_ENABLED, false);
        ++_tts_generation;
    });
    // A synthesis waiting on the voice service ends now instead of at its time-out, so the
    // speech worker never holds the program open.
    guarded([&] { _voxora.cancel(); });
    guarded([&] { _cancel_all_runtime_timers(); });
    guarded([&] { _actions._clear_action_queue(); });
    guarded([&] { _clear_tts_queue_on_shutdown(); });
    guarded([&] { _stop_every_sound(); });
    guarded([&] { _connection.stop_client(true); });
    guarded([&] { _live_clients.stop_bridge(); });
    guarded([&] { _internet.shutdown(); });
    guarded([&] { _http.close(); });
    guarded([&] { _ui_tasks.discard_all(); });
    guarded([&] {
        _drain_timer.stop();
        _chat_reading_ui.stop_status_refresh();
        _root->allow_close();
        _root->close();
        QCoreApplication::quit();
    });
}

}  // namespace krv
