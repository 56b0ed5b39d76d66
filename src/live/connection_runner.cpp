// The connection runner: runs on its own thread, one per connection start.
#include <ostream>

#include "live/connection.h"
#include "live/connection_name.h"

namespace krv::live {

namespace {
constexpr const char* NOT_FOUND_MESSAGE = "Canlı bulunamadı.";
constexpr const char* ERROR_MESSAGE = "Bağlantı hatası.";
}  // namespace

// Name and handlers are taken by value, so the runner thread owns its copies. Every candidate is
// tried once per pass: two spellings over three passes make at most six tries with two pauses
// between them. Only not_found leads to another try.
void LiveConnection::_run(AttemptId attempt, std::string user_name, LiveHandlers handlers) {
    const std::vector<std::string> candidates = connection_candidates(user_name);
    for (int pass = 0; pass < CONNECT_PASSES; ++pass) {
        for (const auto& candidate : candidates) {
            std::string failure_message;
            switch (_try_connect(attempt, candidate, handlers, failure_message)) {
                case TryOutcome::superseded:
                    // Leaves without touching the button, which now belongs to the newer attempt.
                    return;
                case TryOutcome::ended:
                    _end_runner(attempt);
                    return;
                case TryOutcome::failed:
                    _report(attempt, failure_message.empty() ? ERROR_MESSAGE : failure_message);
                    _end_runner(attempt);
                    return;
                case TryOutcome::not_found:
                    break;
            }
        }
        // No pause follows the last pass. A false result means the attempt was superseded while
        // waiting, so nothing is reported.
        if (pass + 1 < CONNECT_PASSES && !_pause_between_passes(attempt)) return;
    }
    _report(attempt, NOT_FOUND_MESSAGE);
    _end_runner(attempt);
}

void LiveConnection::_end_runner(AttemptId attempt) {
    // Only the button's state: its text and colours stay as they are.
    _post_if_current(attempt, [this] {
        // Tested when the task runs, not when it is posted, because the dashboard may have closed
        // in between.
        if (_view) _view->set_connect_enabled(true);
    });
}

LiveConnection::TryOutcome LiveConnection::_try_connect(AttemptId attempt, const std::string& candidate,
                                                        const LiveHandlers& handlers, std::string& failure_message) {
    if (!is_current(attempt)) return TryOutcome::superseded;
    std::shared_ptr<Client> client;
    try {
        client = std::shared_ptr<Client>(_clients.create(candidate));
    } catch (const ClientUnavailable& e) {
        _log.line(std::string("live client not created: ") + e.what());
        // This text reaches the user through _run in place of ERROR_MESSAGE; the text of other
        // exceptions goes only to the log.
        failure_message = e.what();
        return TryOutcome::failed;
    } catch (const std::exception& e) {
        _log.line(std::string("live client not created: ") + e.what());
        return TryOutcome::failed;
    }
    if (!client) return TryOutcome::failed;
    {
        // A superseded runner never replaces a newer attempt's client.
        std::lock_guard lock(_client_lock);
        if (!is_current(attempt)) return TryOutcome::superseded;
        // The member lets other threads reach the client. The local pointer keeps it alive through
        // connect(), even if the member is reset meanwhile.
        _client = client;
    }
    try {
        // Handlers go in before connect(), so events arriving as soon as the connection opens
        // already have a receiver.
        _register_handlers(*client, attempt, handlers);
        client->connect();
        return TryOutcome::ended;
    } catch (const UserNotFound&) {
        return TryOutcome::not_found;
    } catch (const LiveNotFound&) {
        return TryOutcome::not_found;
    } catch (const ClientUnavailable& e) {
        _log.line(std::string("connection failed: ") + e.what());
        failure_message = e.what();
        return TryOutcome::failed;
    } catch (const std::exception& e) {
        _log.line(std::string("connection failed: ") + e.what());
        return TryOutcome::failed;
    } catch (...) {
        // An exception leaving the thread's function would end the whole program, so even unknown
        // types become a failed try.
        _log.swallowed("connection failed");
        return TryOutcome::failed;
    }
}

void LiveConnection::_register_handlers(Client& client, AttemptId attempt, const LiveHandlers& handlers) {
    client.on(EventKind::connect, [this, attempt](const Value&) { _on_connect(attempt); });
    const std::pair<EventKind, const AttemptHandler*> order[] = {
        {EventKind::comment, &handlers.on_comment},       {EventKind::gift, &handlers.on_gift},
        {EventKind::follow, &handlers.on_follow},         {EventKind::like, &handlers.on_like},
        {EventKind::share, &handlers.on_share},           {EventKind::subscribe, &handlers.on_subscribe},
        {EventKind::sub_notify, &handlers.on_sub_notify},
    };
    // The table points into the caller's handlers, so each registered lambda copies its handler
    // and does not depend on that object's lifetime. Empty ones are skipped because calling an
    // empty std::function throws.
    for (const auto& [kind, handler] : order) {
        if (!*handler) continue;
        client.on(kind, [handler = *handler, attempt](const Value& event) { handler(event, attempt); });
    }
}

// Waits until the timer fires or the attempt is superseded, and returns true only if the attempt
// may go on. The gate and the flag are shared pointers held by the timer callback too, so a
// callback running late still finds valid memory.
bool LiveConnection::_pause_between_passes(AttemptId attempt) {
    auto pause = _pause;
    auto elapsed = std::make_shared<bool>(false);
    const TimerId timer = _scheduler.schedule(PASS_PAUSE_S, [pause, elapsed] {
        {
            // Setting the flag under the mutex keeps the wake-up from falling between the waiter's
            // test and its sleep, where it would be lost.
            std::lock_guard lock(pause->mutex);
            *elapsed = true;
        }
        pause->cv.notify_all();
    });
    {
        std::unique_lock lock(pause->mutex);
        // The condition is tested again on every wake-up, so a spurious one does not end the
        // pause. A raised attempt is noticed early only if this condition variable is notified.
        pause->cv.wait(lock, [&] { return *elapsed || !is_current(attempt); });
    }
    // After an early end the timer is still pending; after a normal end it has already fired.
    _scheduler.cancel(timer);
    return is_current(attempt);
}

void LiveConnection::_report(AttemptId attempt, const std::string& message) {
    // The message is captured by value, since the caller's string may be gone when the UI thread
    // runs the task.
    _post_if_current(attempt, [this, message] { _set_connect_failed(message); });
}

void LiveConnection::_on_connect(AttemptId attempt) {
    if (!is_current(attempt)) return;
    // The flags change at once on the calling thread, while the display follows later through the
    // UI queue.
    _connected.store(true);
    _listening.store(true);
    _post_if_current(attempt, [this] { _show(ConnectionSituation::connected); });
}

void LiveConnection::_post_if_current(AttemptId attempt, std::function<void()> fn) {
    if (!is_current(attempt)) return;
    // Checked again on the UI thread: a start or stop may come between posting and running.
    // A task still queued when the connection is gone finds its token expired and does nothing.
    _ui.post_ui([this, alive = std::weak_ptr<int>(_alive), attempt, fn = std::move(fn)] {
        // The token is tested first because is_current reads a member, which must not be touched
        // once the object is gone.
        if (!alive.expired() && is_current(attempt)) fn();
    });
}

}  // namespace krv::live
