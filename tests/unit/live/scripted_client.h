/*
 * Lets a test play the live service: the factory hands the code under test a thin proxy, while the
 * test keeps a shared handle on the scripted client behind it. The thread inside connect() sleeps
 * on a condition variable and runs queued commands in order; the test pushes those commands, or
 * sets the stop flag, from another thread. One mutex per client guards its handlers, queue and
 * flags, and handlers run with it released. Set the factory's hooks before create() is called, and
 * a client's public switches before it connects.
 */
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "live/live_client.h"

namespace krv::live::testing {

// A live client whose connect() is driven by the test: it fails at once as scripted, or
// waits for commands (deliver an event, throw, end) until it is stopped.
class ScriptedClient {
public:
    enum class Outcome { wait, user_not_found, live_not_found, other_error, turned_away };

    ScriptedClient(std::string name, Outcome outcome) : name(std::move(name)), _outcome(outcome) {}

    const std::string name;
    bool throw_on_stop = false;
    bool ignore_stop = false;  // a client that is slow to stop
    bool throw_after_stop = false;

    // Registering a kind again replaces its handler, while kinds gains an entry on each call, so a
    // test can see repeats and their order.
    void on(EventKind kind, EventHandler handler) {
        std::lock_guard lock(_mutex);
        kinds.push_back(kind);
        _handlers[kind] = std::move(handler);
    }

    void connect() {
        switch (_outcome) {
            case Outcome::user_not_found:
                throw UserNotFound("no such user");
            case Outcome::live_not_found:
                throw LiveNotFound("not live");
            case Outcome::other_error:
                throw std::runtime_error("socket closed");
            case Outcome::turned_away:  // as the live bridge refusing the program
                throw ClientUnavailable("Bağlantı hatası: canlı yayın köprüsü bağlantıyı reddetti.");
            case Outcome::wait:
                break;
        }
        std::unique_lock lock(_mutex);
        _in_connect = true;
        for (;;) {
            // Queued commands win over a stop: with two events queued and stop() already called,
            // both run before the empty queue lets connect() end. With ignore_stop set, only a
            // command can end it.
            _cv.wait(lock, [&] { return !_commands.empty() || (_stopped && !ignore_stop); });
            if (_commands.empty()) {
                if (throw_after_stop) throw std::runtime_error("stopped");
                return;
            }
            auto command = std::move(_commands.front());
            _commands.pop_front();
            // Commands run unlocked because the one from deliver() takes this same mutex, and a
            // handler may call stop(). A command that throws leaves connect() with the mutex
            // already released.
            lock.unlock();
            if (!command()) return;
            lock.lock();
        }
    }

    void stop() {
        {
            std::lock_guard lock(_mutex);
            _stopped = true;
        }
        _cv.notify_all();
        // Thrown after the flag is set and the waiter woken, so a failing stop() still ends
        // connect() unless ignore_stop is set.
        if (throw_on_stop) throw std::runtime_error("stop failed");
    }

    // Runs the event's handler on the connect() thread.
    void deliver(EventKind kind, Value event = Value()) {
        push([this, kind, event] {
            // The handler is looked up when the command runs, not when it is queued, so one
            // registered in between is used. A kind without a handler is skipped.
            EventHandler handler;
            {
                std::lock_guard lock(_mutex);
                if (_handlers.count(kind)) handler = _handlers[kind];
            }
            if (handler) handler(event);
            return true;
        });
    }
    void end_room() {
        // False makes connect() return normally; commands queued behind this one stay unrun.
        push([] { return false; });
    }
    void fail_with_error() {
        push([]() -> bool { throw std::runtime_error("connection lost"); });
    }

    bool in_connect() {
        std::lock_guard lock(_mutex);
        // Stays true after connect() returns. The scripted failures throw before it is set.
        return _in_connect;
    }
    bool stopped() {
        std::lock_guard lock(_mutex);
        return _stopped;
    }
    std::vector<EventKind> kinds;

private:
    void push(std::function<bool()> command) {
        {
            std::lock_guard lock(_mutex);
            _commands.push_back(std::move(command));
        }
        _cv.notify_all();
    }

    Outcome _outcome;
    std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<std::function<bool()>> _commands;
    std::map<EventKind, EventHandler> _handlers;
    bool _stopped = false;
    bool _in_connect = false;
};

// Hands out clients that forward to ScriptedClients the test keeps.
class ScriptedClientFactory final : public ClientFactory {
public:
    // The clock is kept by reference and must outlive the factory.
    explicit ScriptedClientFactory(const Clock& clock) : _clock(clock) {}

    std::function<ScriptedClient::Outcome(const std::string&)> outcome_for = [](const std::string&) {
        return ScriptedClient::Outcome::wait;
    };
    std::function<void(ScriptedClient&)> prepare = [](ScriptedClient&) {};

    std::unique_ptr<Client> create(const std::string& unique_id) override {
        auto client = std::make_shared<ScriptedClient>(unique_id, outcome_for(unique_id));
        // Runs before the client is recorded or returned, so switches set here are in place before
        // connect(), and without the factory's lock, so the hook may call count().
        prepare(*client);
        std::lock_guard lock(_mutex);
        _created.push_back({client, _clock.now()});
        return std::make_unique<Proxy>(client);
    }

    struct Created {
        std::shared_ptr<ScriptedClient> client;
        double at;
    };
    // Returns a copy, so the test can walk it while another thread creates more clients.
    std::vector<Created> created() {
        std::lock_guard lock(_mutex);
        return _created;
    }
    std::size_t count() { return created().size(); }
    std::shared_ptr<ScriptedClient> client(std::size_t i) { return created().at(i).client; }

private:
    struct Proxy final : Client {
        explicit Proxy(std::shared_ptr<ScriptedClient> c) : c(std::move(c)) {}
        void on(EventKind kind, EventHandler handler) override { c->on(kind, std::move(handler)); }
        void connect() override { c->connect(); }
        void stop() override { c->stop(); }
        void close() override {}
        std::shared_ptr<ScriptedClient> c;
    };

    const Clock& _clock;
    std::mutex _mutex;
    std::vector<Created> _created;
};

}  // namespace krv::live::testing
