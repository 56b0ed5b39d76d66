#pragma once
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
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
#include "app/launcher_pickers.h"
#include "app/mappings_panel_controller.h"
#include "app/picker_windows.h"
#include "app/profile_transfer_controller.h"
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
#include "triggers/action_commands.h"
#include "triggers/action_tests.h"
#include "triggers/action_worker.h"
#include "triggers/gift_aggregation.h"
#include "triggers/gift_catalogue.h"
#include "triggers/gift_images.h"
#include "triggers/gift_trigger.h"
#include "triggers/like_accumulator.h"
#include "triggers/live_trigger_sinks.h"
#include "triggers/simple_trigger.h"
#include "ui/chat_reading_box.h"
#include "ui/connection_view.h"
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

// The composition root: builds one object per part, wires them together, runs the
// start-up sequence and owns the two stop operations.
class KorvaneLauncher final : private net::ConnectivityView {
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
    ~KorvaneLauncher() override;
    KorvaneLauncher(const KorvaneLauncher&) = delete;
    KorvaneLauncher& operator=(const KorvaneLauncher&) = delete;

    // Shows the main window and runs the UI event loop until on_app_close ends it.
    int run();

    void post_ui(std::function<void()> task) { _ui_tasks.post_ui(std::move(task)); }
    void notify(const std::string& text) { _notices.notify(text); }
    void set_persistent_notice(const std::string& text, const std::string& colour = PERSISTENT_NOTICE_COLOUR) {
        _notices.set_persistent_notice(text, colour);
    }
    void show_popup(const std::string& title, const std::string& message);
    void center_window(QWidget* window);
    void stop_all_runtime();
    void on_app_close();

    // Screens: each replaces the window's content.
    void show_offline_screen() override;
    void show_login_screen();
    // Builds the dashboard screen (sidebar, header, the three panels) in the main window.
    void setup_dashboard();
    void check_auto_login();
    void logout();
    void retry_internet_now() { _internet.retry_internet_now(); }
    bool internet_online() const { return _internet.internet_online(); }
    void build_general_panel();
    // The profile-sharing window (the actions panel's "AYARLARI PAYLAŞ / KODLA AKTAR" button).
    void open_profile_transfer_modal();
    ProfileTransferController& profile_transfer() { return _profile_transfer; }
    MappingsPanelController& mappings_panel() { return _mappings_ui; }
    ui::Dashboard* dashboard() const { return _dashboard.data(); }
    // The middle panel: the new-action form and the action list.
    void build_actions_panel();
    // (Re)builds the mappings panel; every change of actions or mappings calls it.
    void build_mappings_panel();
    void open_action_modal(const Json& action);
    ActionsPanelController& actions_ui() { return _actions_ui; }
    ActionEditorController& action_editor() { return _action_editor; }
    ActionTests& action_tests() { return _action_test_runs; }
    ActionWorker& action_worker() { return _actions; }

    ui::MainWindow& root() { return *_root; }
    long long connect_attempt() const { return _connection.current_attempt(); }
    live::LiveConnection& connection() { return _connection; }
    EventLogs& event_logs() { return _logs; }
    StateStore& state() { return _state; }
    UiTaskQueue& ui_tasks() { return _ui_tasks; }
    Notices& notices() { return _notices; }
    const AppPaths& paths() const { return _paths; }
    bool app_closing() const { return _app_closing.load(); }
    bool shutdown_started() const { return _shutdown_started; }
    bool offline_screen_active() const { return _offline_screen_active; }
    net::AccountSignin& signin() { return _signin; }
    ui::ChatReadingBox* chat_reading_box() const { return _chat_reading_ui.box(); }
    // The picker windows the panels open (gift, action, key, sound).
    PickerWindows& pickers() { return _pickers; }
    // Gift images as pixmaps, converted once per file and size (picker and mapping rows).
    ui::GiftPixmaps& gift_pixmaps() { return _pickers.gift_pixmaps(); }
    speech::ComponentUpdater& voxora_update() { return _voxora_update; }

private:
    // Reactions to a change of reachability (UI thread).
    Screen current_screen() override;
    void stop_runtime_for_internet_loss() override;
    void offline_screen_not_found() override;
    void dashboard_offline() override;
    void run_stored_signin() override;
    void dashboard_online() override;

    void _drain_ui_tasks();
    void _cancel_all_runtime_timers();
    void _clear_tts_queue_on_shutdown();
    void _stop_every_sound();
    // Empties what belongs to one live connection in the other parts (a new start).
    void _reset_connection_state();
    live::LiveHandlers _live_handlers();
    void _load_window_icons();
    // Destroys the current screen (and the notice line with it) and returns a fresh one.
    QWidget* _new_screen();
    QVBoxLayout* _new_online_screen();
    ProfileTransferController::Deps _profile_transfer_deps();
    ProfileTransferController::Hooks _profile_transfer_hooks();

    std::atomic<bool> _app_closing{false};  // read by every worker; declared first
    AppPaths _paths;
    Log _diagnostics;  // the one sink of every part
    SystemClock _clock;
    ThreadScheduler _scheduler;
    std::unique_ptr<ui::MainWindow> _root;
    QIcon _window_icon_image;
    QTimer _drain_timer;
    QtUiTimers _ui_timers;
    UiTaskQueue _ui_tasks;
    Notices _notices;
    SaveNotices _save_notices{_ui_tasks, _notices};
    StateStore _state;
    QPointer<ui::Dashboard> _dashboard;
    QPointer<QWidget> _offline_screen;
    QPointer<QWidget> _login_screen;
    bool _offline_screen_active = false;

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
    ActionTestState _action_tests;
    ui::QtEventLogs _logs;
    ActionWorker _actions;
    GiftTrigger _gift_trigger;
    GiftAggregator _gifts;
    SimpleTriggers _simple;
    LikeAccumulator _likes;
    LiveTriggerSinks _trigger_sinks{_gifts, _likes, _simple};
    ChatGiftsToAggregation _chat_gifts{_gifts};

    // The actions panel, its edit window and the action test runs.
    ActionTests _action_test_runs{
        {_action_tests, _state, _actions, _ui_timers, _notices, _app_closing, _internet.internet_online_flag()}};
    LauncherActionView _action_view{[this](const std::string& t, const std::string& m) { show_popup(t, m); },
                                    [this] {
                                        build_actions_panel();
                                        build_mappings_panel();
                                    }};
    ActionCommands _action_commands{{_state, _actions, _action_test_runs, _notices, _action_view,
                                     [this](const std::string& id) { _gift_trigger.forget_action(id); }}};
    ui::QtSoundFileDialog _sound_dialog{_root.get()};
    sound::SoundImporter _sound_importer{_sound_library, _sound_dialog, _sound_messages};
    ActionEditorController _action_editor{
        {_action_commands, _sound_preview, _sound_importer, [this]() -> PickerWindows& { return pickers(); }}};
    ActionsPanelController _actions_ui{{_state, _action_commands, _action_test_runs, _sound_library, _sound_preview,
                                        _sound_importer, [this]() -> PickerWindows& { return pickers(); },
                                        [this] { open_profile_transfer_modal(); },
                                        [this](const Json& a) { open_action_modal(a); }}};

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
    ProfileTransferController _profile_transfer{_profile_transfer_deps(), _profile_transfer_hooks()};

    // Mappings panel.
    MappingsPanelController _mappings_ui{{
        _state,
        _gift_catalogue,
        _pickers.gift_pixmaps(),
        _notices,
        [this]() -> PickerWindows& { return pickers(); },
        _logs,
        [this](const std::string& title, const std::string& text) { show_popup(title, text); },
        [this] { build_mappings_panel(); },
    }};

    // The live room; declared last so that its runners end before the parts they feed.
    live::LiveClients _live_clients;
    live::EventIntake _intake;
    live::LiveConnection _connection;
    std::unique_ptr<ui::QtConnectionView> _connection_view;

    bool _shutdown_started = false;
    bool _draining = false;
};

}  // namespace krv
