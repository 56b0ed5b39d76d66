#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/event_logs.h"
#include "core/log.h"
#include "core/notices.h"
#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "live/connection_display.h"
#include "live/event_identity_intake.h"
#include "live/live_client.h"

namespace krv {
class StateStore;
}

namespace krv::live {

// Every connection start gets a new attempt id; work of an older attempt ignores what it receives.
using AttemptId = long long;
using AttemptHandler = std::function<void(const Value& event, AttemptId attempt)>;

// The event handlers of the other live parts, each told the attempt it was registered for.
// Empty ones are not registered.
struct LiveHandlers {
    AttemptHandler on_comment, on_gift, on_follow, on_like, on_share, on_subscribe, on_sub_notify;
};

// What a connection start needs from the rest of the program.
struct ConnectionHooks {
    std::function<bool()> app_closing;
    std::function<bool()> internet_online;
    // The program's runtime stop; it must call LiveConnection::stop_client().
    std::function<void()> stop_all_runtime;
    // Empties the other parts' per-connection state (chat-reading spam tracker, gift and
    // like aggregation, deleted action ids).
    std::function<void()> reset_connection_state;
};

inline constexpr double CONNECT_TIMEOUT_S = 15.0;
inline constexpr double PASS_PAUSE_S = 2.0;
inline constexpr int CONNECT_PASSES = 3;

// The one connect / stop button: starts a live client on a runner thread with retries,
// shows the connection state, times out, and stops. UI-thread operations unless noted.
class LiveConnection {
public:
    LiveConnection(ClientFactory& clients, Scheduler& scheduler, UiPoster& ui, StateStore& state, Notices& notices,
                   EventLogs& logs, EventIntake& intake, ConnectionHooks hooks, const Log& diagnostics);
    // Ends the running attempt and waits for every runner to finish.
    ~LiveConnection();
    LiveConnection(const LiveConnection&) = delete;
    LiveConnection& operator=(const LiveConnection&) = delete;

    // The status label and button exist only while the dashboard does; null otherwise.
    void attach_view(ConnectionView* view) { _view = view; }
    void set_handlers(LiveHandlers handlers);

    // The command of the connect button, given the user name entry's text.
    void start_connection(const std::string& typed_name);
    void stop_connection(bool user_initiated = true);
    // A profile import: a running or starting connection ends as the user's stop ends it, so
    // the display and the button agree with what runs; with none, only the runtime stop runs.
    void stop_for_import();

    // Part of the runtime stop: stops the current client (failures ignored) and forgets it.
    // At program end a client whose stop fails is closed.
    void stop_client(bool close_on_failure = false);
    // Internet loss and program end: the running attempt is over and reports nothing.
    // The caller runs the runtime stop afterwards.
    void end_by_outside_stop();
    // Internet recovery.
    void clear_manual_stop() { _manual_stop.store(false); }
    // First step of the runtime stop: handlers stop acting at once.
    void mark_not_listening() {
        _connected.store(false);
        _listening.store(false);
    }

    // Any thread.
    bool is_current(AttemptId attempt) const { return attempt == _connect_attempt.load(); }
    bool connected() const { return _connected.load(); }
    bool listening() const { return _listening.load(); }
    bool manual_stop() const { return _manual_stop.load(); }
    AttemptId current_attempt() const { return _connect_attempt.load(); }
    // For handlers that check their attempt on their own.
    const std::atomic<AttemptId>& attempt_flag() const { return _connect_attempt; }
    const std::atomic<bool>& listening_flag() const { return _listening; }
    bool has_client() const;

private:
    struct Runner {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Interruptible pauses of runner threads: a timer or a raised attempt ends them.
    struct PauseGate {
        std::mutex mutex;
        std::condition_variable cv;
    };

    void _show(ConnectionSituation situation);
    // Connected, listening, or still connecting: the connect button now stops.
    bool _active() const;
    void _set_connect_failed(const std::string& message);
    void _connect_timeout(AttemptId attempt);
    void _raise_attempt();
    void _join_finished_runners(bool all);

    // Runner thread.
    void _run(AttemptId attempt, std::string user_name, LiveHandlers handlers);
    enum class TryOutcome { ended, not_found, failed, superseded };
    // A failure may come with its own text for the user (a live client that cannot be made).
    TryOutcome _try_connect(AttemptId attempt, const std::string& candidate, const LiveHandlers& handlers,
                            std::string& failure_message);
    void _register_handlers(Client& client, AttemptId attempt, const LiveHandlers& handlers);
    bool _pause_between_passes(AttemptId attempt);
    void _report(AttemptId attempt, const std::string& message);
    void _end_runner(AttemptId attempt);
    void _on_connect(AttemptId attempt);
    // Posts fn to run on the UI thread only if the attempt is still current by then.
    void _post_if_current(AttemptId attempt, std::function<void()> fn);

    ClientFactory& _clients;
    Scheduler& _scheduler;
    UiPoster& _ui;
    StateStore& _state;
    Notices& _notices;
    EventLogs& _logs;
    EventIntake& _intake;
    ConnectionHooks _hooks;
    Log _log;
    ConnectionView* _view = nullptr;
    LiveHandlers _handlers;

    std::atomic<AttemptId> _connect_attempt{0};
    std::atomic<bool> _connected{false};
    std::atomic<bool> _listening{false};
    std::atomic<bool> _manual_stop{false};

    mutable std::mutex _client_lock;
    std::shared_ptr<Client> _client;

    std::shared_ptr<PauseGate> _pause = std::make_shared<PauseGate>();
    std::mutex _timeout_lock;
    TimerId _timeout_timer = 0;
    std::vector<Runner> _runners;  // UI thread only
    // Lives exactly as long as this object; posted tasks hold a weak reference to it.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace krv::live
