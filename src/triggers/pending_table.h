#pragma once
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/scheduler.h"
#include "core/ui_task_queue.h"

namespace krv {

inline constexpr double MIN_PENDING_WAIT_S = 0.1;

// Pending reports keyed by text, each with one restartable one-shot timer. Reports merge on
// the connection runner thread; when a key has been quiet for its wait, the timer posts
// `finalize(key)` to the UI thread. The values and the timer records share one lock.
template <class T>
class PendingTable {
public:
    using Finalize = std::function<void(const std::string& key)>;

    PendingTable(Scheduler& scheduler, UiPoster& ui, const std::atomic<bool>& app_closing, Finalize finalize)
        : _scheduler(scheduler), _ui(ui), _app_closing(app_closing), _finalize(std::move(finalize)) {}
    ~PendingTable() { discard_all(); }
    PendingTable(const PendingTable&) = delete;
    PendingTable& operator=(const PendingTable&) = delete;

    // merge(value, fresh) runs under the lock on the key's value (default-made when fresh),
    // then the key's counting is pushed back to `wait` seconds from now.
    template <class F>
    void merge(const std::string& key, double wait, F&& merge) {
        std::lock_guard lock(_mutex);
        auto [it, fresh] = _pending.try_emplace(key);
        merge(it->second, fresh);
        _schedule_locked(key, wait);
    }

    // Restarts the key's timer (or starts one) to run max(0.1, delay) seconds from now.
    void schedule(const std::string& key, double delay) {
        std::lock_guard lock(_mutex);
        _schedule_locked(key, delay);
    }

    // Removes the key's timer record and takes its value out (nothing when none is pending).
    std::optional<T> take(const std::string& key) {
        std::lock_guard lock(_mutex);
        _timers.erase(key);
        auto it = _pending.find(key);
        if (it == _pending.end()) return std::nullopt;
        T value = std::move(it->second);
        _pending.erase(it);
        return value;
    }

    // Cancels every timer and drops every pending value uncounted.
    void discard_all() {
        std::lock_guard lock(_mutex);
        for (const auto& [key, id] : _timers) _scheduler.cancel(id);
        _timers.clear();
        _pending.clear();
    }

    std::size_t size() const {
        std::lock_guard lock(_mutex);
        return _pending.size();
    }
    std::size_t timer_count() const {
        std::lock_guard lock(_mutex);
        return _timers.size();
    }

private:
    void _schedule_locked(const std::string& key, double delay) {
        delay = std::max(MIN_PENDING_WAIT_S, delay);
        auto [it, fresh] = _timers.try_emplace(key);
        // A still-pending timer is moved, not replaced. One already taken to run still posts
        // its finalize, which takes whatever is pending by then; a new timer is started as well
        // for what may come after it.
        if (!fresh && _scheduler.reschedule(it->second, delay)) return;
        it->second = _scheduler.schedule(delay, [this, key] { _fire(key); });
    }

    void _fire(const std::string& key) {
        if (_app_closing.load()) return;
        try {
            _ui.post_ui([this, key] { _finalize(key); });
        } catch (...) {
            if (!_app_closing.load()) _finalize(key);
        }
    }

    Scheduler& _scheduler;
    UiPoster& _ui;
    const std::atomic<bool>& _app_closing;
    Finalize _finalize;
    mutable std::mutex _mutex;
    // Hashed, not ordered: every live gift and like looks its key up in both, and nothing
    // needs them in key order.
    std::unordered_map<std::string, T> _pending;
    std::unordered_map<std::string, TimerId> _timers;
};

}  // namespace krv
