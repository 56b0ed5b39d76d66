#pragma once
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "live/relay_client.h"

namespace krv::live::testing {

// Long enough never to fire on a healthy run; it only keeps a broken run from hanging.
inline constexpr auto HANG_GUARD = std::chrono::seconds(15);

// Records what a client's handlers receive, and on which thread.
class Recorder {
public:
    void attach(Client& client) {
        for (auto kind : {EventKind::connect, EventKind::comment, EventKind::gift, EventKind::like, EventKind::follow,
                          EventKind::share, EventKind::subscribe, EventKind::sub_notify}) {
            client.on(kind, [this, kind](const Value& v) { _add(kind, v); });
        }
    }
    bool wait_for_count(std::size_t n) {
        std::unique_lock lock(_m);
        return _cv.wait_for(lock, HANG_GUARD, [&] { return _events.size() >= n; });
    }
    std::vector<std::pair<EventKind, Value>> events() {
        std::lock_guard lock(_m);
        return _events;
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard lock(_m);
        return _threads;
    }

private:
    void _add(EventKind kind, const Value& v) {
        std::lock_guard lock(_m);
        _events.emplace_back(kind, v);
        _threads.push_back(std::this_thread::get_id());
        _cv.notify_all();
    }
    std::mutex _m;
    std::condition_variable _cv;
    std::vector<std::pair<EventKind, Value>> _events;
    std::vector<std::thread::id> _threads;
};

// connect() on a thread of its own, as the connection runner does.
struct ConnectRun {
    std::thread::id thread;
    std::future<std::exception_ptr> done;

    explicit ConnectRun(Client& client) {
        std::promise<std::thread::id> started;
        auto id = started.get_future();
        done = std::async(std::launch::async, [&client, started = std::move(started)]() mutable {
            started.set_value(std::this_thread::get_id());
            try {
                client.connect();
                return std::exception_ptr();
            } catch (...) {
                return std::current_exception();
            }
        });
        thread = id.get();
    }
    // True when connect() finished (within the hang guard).
    bool finished() { return done.wait_for(HANG_GUARD) == std::future_status::ready; }
};

inline std::size_t count_lines_with(const std::string& text, const std::string& needle) {
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace krv::live::testing
