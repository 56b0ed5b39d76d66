/*
 * Starts, replaces and ends the live connection, using a rising attempt number to tell current
 * work from stale work. start_connection resets the last session's state, takes a new number, arms
 * a time-out and launches a runner thread that carries the number. Stopping raises the number
 * again, which outdates that work and wakes paused runners. The client pointer and the timer id
 * each have their own lock.
 */
#include "live/connection.h"

#include <ostream>

#include "core/text_fold.h"
#include "live/connection_name.h"
#include "state/setting_keys.h"
#include "state/state_store.h"

namespace krv::live {

namespace {
constexpr const char* CONNECTING_STATUS = "DURUM: BAĞLANILIYOR...";
// _active compares this with the folded status text, so it must change together with
// CONNECTING_STATUS.
constexpr const char* CONNECTING_STATUS_FOLDED = "durum baglaniliyor";
constexpr const char* OFFLINE_NOTICE = "OFFLINE ÇALIŞMAZ — Aktif internet bağlantısı gereklidir.";
constexpr const char* EMPTY_NAME_NOTICE = "Kullanıcı adı girin.";
constexpr const char* TIMEOUT_MESSAGE = "Bağlantı zaman aşımına uğradı.";
}  // namespace

LiveConnection::LiveConnection(ClientFactory& clients, Scheduler& scheduler, UiPoster& ui, StateStore& state,
                               Notices& notices, EventLogs& logs, EventIntake& intake, ConnectionHooks hooks,
                               const Log& diagnostics)
    : _clients(clients),
      _scheduler(scheduler),
      _ui(ui),
      _state(state),
      _notices(notices),
      _logs(logs),
      _intake(intake),
      _hooks(std::move(hooks)),
      _log(diagnostics.area("KRV LIVE")) {}

// The runners use this object, so all of them are joined last, after the raised number and the
// stopped client have told them to end.
LiveConnection::~LiveConnection() {
    _manual_stop.store(true);
    _raise_attempt();
    stop_client();
    {
        std::lock_guard lock(_timeout_lock);
        if (_timeout_timer != 0) _scheduler.cancel(_timeout_timer);
    }
    _join_finished_runners(true);
}

void LiveConnection::set_handlers(LiveHandlers handlers) {
    _handlers = std::move(handlers);
}

bool LiveConnection::has_client() const {
    std::lock_guard lock(_client_lock);
    return _client != nullptr;
}

void LiveConnection::_show(ConnectionSituation situation) {
    if (_view) _view->show_connection(connection_display(situation));
}

// Works as a toggle: a call while connected, listening or still connecting stops instead of
// starting.
void LiveConnection::start_connection(const std::string& typed_name) {
    if (_hooks.app_closing && _hooks.app_closing()) return;
    if (_hooks.internet_online && !_hooks.internet_online()) {
        _show(ConnectionSituation::no_internet);
        _notices.set_persistent_notice(OFFLINE_NOTICE);
        return;
    }
    if (_active()) {
        stop_connection(true);
        return;
    }
    _manual_stop.store(false);

    const std::string user_name = normalize_tiktok_username(typed_name);
    if (user_name.empty()) {
        _notices.notify(EMPTY_NAME_NOTICE);
        return;
    }
    _state.set_setting(setting_key::TIKTOK_USERNAME, user_name);
    if (!_state.save_state()) _log.line("state file not saved after the user name change");

    if (_hooks.stop_all_runtime) _hooks.stop_all_runtime();
    _intake.reset();
    if (_hooks.reset_connection_state) _hooks.reset_connection_state();
    for (EventLog log :
         {EventLog::gift, EventLog::like, EventLog::follow, EventLog::sub, EventLog::share, EventLog::comment}) {
        _logs.clear(log);
    }
    _show(ConnectionSituation::connecting);

    // fetch_add returns the old value: a counter at 4 becomes 5, and this attempt is 5.
    const AttemptId attempt = _connect_attempt.fetch_add(1) + 1;
    {
        // An older attempt's time-out would be ignored anyway; only one stays pending.
        std::lock_guard lock(_timeout_lock);
        if (_timeout_timer != 0) _scheduler.cancel(_timeout_timer);
        _timeout_timer = _scheduler.schedule(CONNECT_TIMEOUT_S, [this, attempt] {
            _post_if_current(attempt, [this, attempt] { _connect_timeout(attempt); });
        });
    }
    // Joins only runners that have finished, so a new start does not wait for an older one still
    // winding down.
    _join_finished_runners(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The handlers are copied into the thread, so a later set_handlers affects only the next
    // start. `done` is set last, which leaves a join almost nothing to wait for.
    _runners.push_back({std::thread([this, attempt, user_name, handlers = _handlers, done]() mutable {
                            _run(attempt, std::move(user_name), std::move(handlers));
                            done->store(true);
                        }),
                        done});
}

void LiveConnection::stop_connection(bool user_initiated) {
    if (user_initiated) _manual_stop.store(true);
    _raise_attempt();
    if (_hooks.stop_all_runtime) _hooks.stop_all_runtime();
    try {
        _show(ConnectionSituation::stopped);
    } catch (...) {
        // The display may be gone mid-rebuild; a stop must still count.
        _log.swallowed("the stopped state was not shown");
    }
}

// While connecting neither flag needs to be set yet, so the displayed text decides; without a view
// only the flags count.
bool LiveConnection::_active() const {
    const std::string status = _view ? _view->status_text() : std::string();
    return _connected.load() || _listening.load() || normalize_text_for_filter(status) == CONNECTING_STATUS_FOLDED;
}

void LiveConnection::stop_for_import() {
    if (_active()) {
        stop_connection(true);
        return;
    }
    if (_hooks.stop_all_runtime) _hooks.stop_all_runtime();
}

// Unlike stop_connection, leaves the runtime hook and the display alone.
void LiveConnection::end_by_outside_stop() {
    _manual_stop.store(true);
    _raise_attempt();
}

// The pointer is swapped out under the lock and stopped outside it, so has_client is not held up
// by a slow stop, and a second caller finds null and returns.
void LiveConnection::stop_client(bool close_on_failure) {
    std::shared_ptr<Client> client;
    {
        std::lock_guard lock(_client_lock);
        client.swap(_client);
    }
    if (!client) return;
    try {
        client->stop();
    } catch (...) {
        _log.swallowed("the live client did not stop");
        if (!close_on_failure) return;
        try {
            client->close();
        } catch (...) {
            _log.swallowed("the live client did not close");
        }
    }
}

// Taking the mutex after the raise keeps a runner that checks the number under it from missing the
// wake-up between its check and its wait.
void LiveConnection::_raise_attempt() {
    _connect_attempt.fetch_add(1);
    // Wake runners pausing between passes so they see their attempt is over.
    { std::lock_guard lock(_pause->mutex); }
    _pause->cv.notify_all();
}

// After a manual stop this does nothing, so a late failure cannot replace the stopped display.
void LiveConnection::_set_connect_failed(const std::string& message) {
    if (_manual_stop.load()) return;
    _connected.store(false);
    _listening.store(false);
    _show(ConnectionSituation::failed);
    _notices.notify(message);
}

// Acts only while the status still reads as connecting, so an attempt already shown as failed is
// not reported twice.
void LiveConnection::_connect_timeout(AttemptId attempt) {
    if (!is_current(attempt)) return;
    if (!_connected.load() && _view && _view->status_text() == CONNECTING_STATUS) _set_connect_failed(TIMEOUT_MESSAGE);
}

// With `all` set this blocks until every runner returns; it must not be called on a runner thread,
// which would then join itself.
void LiveConnection::_join_finished_runners(bool all) {
    for (auto it = _runners.begin(); it != _runners.end();) {
        if (all || it->done->load()) {
            if (it->thread.joinable()) it->thread.join();
            it = _runners.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace krv::live
