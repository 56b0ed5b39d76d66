#pragma once
#include <QTimer>
#include <atomic>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "app/action_adapters.h"
#include "app/action_editor_controller.h"
#include "app/actions_panel_controller.h"
#include "app/chat_reading_controller.h"
#include "app/component_update_view.h"
#include "app/general_panel_controller.h"
#include "app/launcher_pickers.h"
#include "app/mappings_panel_controller.h"
#include "app/picker_windows.h"
#include "app/profile_transfer_controller.h"
#include "app/screen_navigator.h"
#include "app/trigger_adapters.h"
#include "core/app_paths.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/notices.h"
#include "core/scheduler.h"
#include "core/service_settings.h"
#include "core/ui_task_queue.h"
#include "core/ui_timers.h"
#include "live/comment_handler.h"
#include "live/connection.h"
#include "live/event_identity_intake.h"
#include "live/live_clients.h"
#include "live/relay_client.h"
#include "net/account_signin.h"
#include "net/http_client.h"
#include "net/internet_monitor.h"
#include "net/internet_probe.h"
#include "platform/keyboard.h"
#include "platform/protect.h"
#include "platform/wavplayer.h"
#include "sound/audio_mixer.h"
#include "sound/sound_import.h"
#include "sound/sound_library.h"
#include "sound/sound_pack_sync.h"
#include "sound/sound_player.h"
#include "sound/sound_preview.h"
#include "speech/chat_comment_reader.h"
#include "speech/chat_gate.h"
#include "speech/chat_reading_settings.h"
#include "speech/component_update.h"
#include "speech/edge_engine.h"
#include "speech/mixer_speech_output.h"
#include "speech/speech_runtime.h"
#include "speech/speech_worker.h"
#include "speech/voxora_loader.h"
#include "state/save_notices.h"
#include "state/state_store.h"
#include "triggers/action_chain.h"
#include "triggers/gift_catalogue.h"
#include "triggers/gift_images.h"
#include "triggers/live_trigger_chain.h"
#include "ui/chat_reading_box.h"
#include "ui/dashboard.h"
#include "ui/event_log_view.h"
#include "ui/main_window.h"
#include "ui/sound_file_dialog.h"

namespace krv {

// Qt timers for the core's UI-thread callbacks.
class QtUiTimers final : public UiTimers {
public:
    explicit QtUiTimers(QObject* context) : _context(context) {}
    void call_later(int ms, std::function<void()> fn) override;

private:
    QObject* _context;
};

// The composition root: builds one object per part and wires them together; start() runs the
// start-up sequence; it owns the UI task queue's passes and the two stop operations.
class KorvaneLauncher final {
public:
    struct Options {
        AppPaths paths = AppPaths::from_environment();
        ServiceSettings services = ServiceSettings::from_environment();
        std::ostream* diagnostics = &std::cout;
        double probe_timeout_s = net::PROBE_TIMEOUT_S;
        double internet_check_interval_s = net::INTERNET_CHECK_INTERVAL;
        // The voice component's update tool; empty: the one beside the program.
        std::filesystem::path voxora_update_tool;
        double voxora_update_time_limit_s = speech::UPDATE_TIME_LIMIT_S;
    };

    KorvaneLauncher();
    explicit KorvaneLauncher(Options options);
    ~KorvaneLauncher();
    KorvaneLauncher(const KorvaneLauncher&) = delete;
    KorvaneLauncher& operator=(const KorvaneLauncher&) = delete;

    // The start-up: the state file, the internet probe and monitor, the background work, then
    // the stored sign-in or the offline screen. Once, after construction, before run().
    void start();
    // Shows the main window and runs the UI event loop until on_app_close ends it.
    int run();

    void post_ui(std::function<void()> task) { _ui_tasks.post_ui(std::move(task)); }
    void notify(const std::string& text) { _notices.notify(text); }
    void set_persistent_notice(const std::string& text, const std::string& colour = PERSISTENT_NOTICE_COLOUR) {
        _notices.set_persistent_notice(text, colour);
    }
    void show_popup(const std::string& title, const std::string& message);
    void stop_all_runtime();
    void on_app_close();

    // The screens and the moves between them (offline, sign-in, dashboard).
    ScreenNavigator& screens() { return _screens; }
    ui::Dashboard* dashboard() const { return _screens.dashboard(); }
    ProfileTransferController& profile_transfer() { return _profile_transfer; }
    MappingsPanelController& mappings_panel() { return _mappings_ui; }
    ActionsPanelController& actions_ui() { return _actions_ui; }

    ui::MainWindow& root() { return *_root; }
    long long connect_attempt() const { return _connection.current_attempt(); }
    EventLogs& event_logs() { return _logs; }
    StateStore& state() { return _state; }
    UiTaskQueue& ui_tasks() { return _ui_tasks; }
    bool app_closing() const { return _app_closing.load(); }
    bool shutdown_started() const { return _shutdown_started; }
    net::AccountSignin& signin() { return _signin; }
    ui::ChatReadingBox* chat_reading_box() const { return _chat_reading_ui.box(); }
    // The picker windows the panels open (gift, action, key, sound).
    PickerWindows& pickers() { return _pickers; }
    speech::ComponentUpdater& voxora_update() { return _voxora_update; }

private:
    void _drain_ui_tasks();
    void _cancel_all_runtime_timers();
    void _clear_tts_queue_on_shutdown();
    void _stop_every_sound();
    // Empties what belongs to one live connection in the other parts (a new start).
    void _reset_connection_state();
    live::LiveHandlers _live_handlers();
    void _load_window_icons();
    ProfileTransferController::Deps _profile_transfer_deps();
    ProfileTransferController::Hooks _profile_transfer_hooks();

    std::atomic<bool> _app_closing{false};  // read by every worker; declared first
    AppPaths _paths;
    Log _diagnostics;  // the one sink of every part
    SystemClock _clock;
    ThreadScheduler _scheduler;
    std::unique_ptr<ui::MainWindow> _root;
    QTimer _drain_timer;
    QtUiTimers _ui_timers;
    UiTaskQueue _ui_tasks;
    Notices _notices;
    SaveNotices _save_notices{_ui_tasks, _notices};
    StateStore _state;

    ServiceSettings _services;
    net::HttpClient _http;  // the shared client with the session cookies
    std::unique_ptr<platform::DataProtector> _protector;
    net::AccountSignin _signin;
    net::InternetProbe _probe;
    net::InternetMonitor _internet;

    // Gift catalogue, sound and actions.
    GiftCatalogue _gift_catalogue;
    CatalogueGiftNames _gift_names{_gift_catalogue};
    std::unique_ptr<KeyboardSimulator> _keyboard;
    sound::SoundLibrary _sound_library;
    sound::SdlAudioMixer _mixer;
    std::unique_ptr<WavPlayer> _os_wav = make_os_wav_player();
    LauncherSoundMessages _sound_messages;
    sound::ActionAudio _action_audio;
    sound::SoundPlayer _sound_player;
    sound::SoundPreview _sound_preview;
    sound::SoundPackSync _sound_sync{_sound_library};
    GiftImageCache _gift_images{_gift_catalogue};
    LauncherPickers _pickers{
        {_root.get(), _ui_timers, _gift_catalogue, _gift_images, _state, _sound_library, _sound_preview}};
    ActionSoundAdapter _action_sound{_sound_player};
    ui::QtEventLogs _logs;

    // The action queue and its worker, the action test runs and the action commands.
    LauncherActionView _action_view{[this](const std::string& t, const std::string& m) { show_popup(t, m); },
                                    [this] {
                                        _screens.build_actions_panel();
                                        _screens.build_mappings_panel();
                                    }};
    ActionChain _action_chain{
        {.state = _state,
         .keyboard = *_keyboard,
         .sound = _action_sound,
         .ui = _ui_tasks,
         .timers = _ui_timers,
         .notices = _notices,
         .view = _action_view,
         .app_closing = _app_closing,
         .internet_online = _internet.internet_online_flag(),
         .forget_fire_count = [this](const std::string& id) { _trigger_chain.trigger.forget_action(id); }}};
    ActionWorker& _actions = _action_chain.worker;
    ActionTests& _action_test_runs = _action_chain.tests;
    ActionCommands& _action_commands = _action_chain.commands;
    // Gifts, likes, follows, shares and subscriptions of the live room to the actions.
    LiveTriggerChain _trigger_chain{{.catalogue = _gift_catalogue,
                                     .state = _state,
                                     .clock = _clock,
                                     .scheduler = _scheduler,
                                     .ui = _ui_tasks,
                                     .app_closing = _app_closing,
                                     .logs = _logs,
                                     .runner = _actions,
                                     .intake = _intake,
                                     .gift_names = _gift_names}};
    ChatGiftsToAggregation _chat_gifts{_trigger_chain.gifts};

    // The actions panel and its edit window.
    ui::QtSoundFileDialog _sound_dialog{_root.get()};
    sound::SoundImporter _sound_importer{_sound_library, _sound_dialog, _sound_messages};
    ActionEditorController _action_editor{{_action_commands, _sound_preview, _sound_importer, _pickers}};
    ActionsPanelController _actions_ui{{_state, _action_commands, _action_test_runs, _sound_library, _sound_preview,
                                        _sound_importer, _pickers,
                                        [this] { _profile_transfer.open_profile_transfer_modal(); },
                                        [this](const Json& a) { _action_editor.open_action_modal(a, _root.get()); }}};

    // Chat reading.
    speech::SpeechGeneration _tts_generation{0};
    speech::ThreadSleeper _sleeper;
    SpeechLabels _speech_labels;
    speech::SpeechContext _speech_ctx;
    speech::VoxoraComponent _voxora;
    speech::MixerSpeechOutput _speech_output{_mixer};
    speech::EdgeSpeechEngine _speech_engine;
    speech::SpeechWorker _tts;
    ComponentUpdateLabels _update_labels;
    speech::ComponentUpdater _voxora_update;
    live::AudienceScopes _scopes{_state};
    speech::ChatGate _gate{_state, _scopes, _clock};
    std::atomic<double> _tts_enabled_at{0.0};
    speech::ChatCommentReader _comment_reader{_gate, _tts, _tts_enabled_at};
    speech::ChatReadingSettings _chat_reading{
        _state, _clock, _tts, _gate, _speech_labels, _logs, _tts_enabled_at, _internet.internet_online_flag()};
    ChatReadingController _chat_reading_ui{{_state, _chat_reading, _tts, _speech_engine, _voxora, _notices,
                                            _app_closing, _voxora_update, _internet.internet_online_flag()}};
    GeneralPanelController _general_ui{{_chat_reading_ui, _logs}};
    ProfileTransferController _profile_transfer{_profile_transfer_deps(), _profile_transfer_hooks()};

    // Mappings panel.
    MappingsPanelController _mappings_ui{{
        _state,
        _gift_catalogue,
        _pickers.gift_pixmaps(),
        _notices,
        _pickers,
        _logs,
        [this](const std::string& title, const std::string& text) { show_popup(title, text); },
        [this] { _screens.build_mappings_panel(); },
    }};

    // The live room, declared after the parts it feeds so that its runners end before them.
    live::LiveClients _live_clients;
    live::EventIntake _intake;
    live::LiveConnection _connection;

    // The screens; the internet monitor, built before them, calls them only once start() ran, and
    // the live room reaches them only through the UI queue.
    ScreenNavigator _screens{{*_root, _state, _notices, _save_notices, _logs, _signin, _internet, _connection, _tts,
                              _action_test_runs, _general_ui, _actions_ui, _mappings_ui,
                              [this] { stop_all_runtime(); }}};

    bool _shutdown_started = false;
    bool _draining = false;
};

}  // namespace krv
