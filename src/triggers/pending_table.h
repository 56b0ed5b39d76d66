#pragma once
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/flat_text_map.h"
#include "core/scheduler.h"
#include "core/ui_task_queue.h"

namespace krv {

inline constexpr double MIN_PENDING_WAIT_S = 0.1;

// Sets a text of a pending value. Nearly every report repeats the text already pending, and
// comparing costs less than copying it again.
inline void set_pending_text(std::string& text, std::string_view value) {
    if (text != value) text.assign(value);
}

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
        Slot& slot = *_slots.try_emplace(key).first;
        const bool fresh = !slot.value;
        if (fresh) {
            slot.value.emplace();
            ++_value_count;
        }
        merge(*slot.value, fresh);
        _schedule_locked(slot, key, wait);
    }

    // Restarts the key's timer (or starts one) to run max(0.1, delay) seconds from now.
    void schedule(const std::string& key, double delay) {
        std::lock_guard lock(_mutex);
        _schedule_locked(*_slots.try_emplace(key).first, key, delay);
    }

    // Removes the key's timer record and takes its value out (nothing when none is pending).
    std::optional<T> take(const std::string& key) {
        std::lock_guard lock(_mutex);
        std::optional<Slot> slot = _slots.extract(key);
        if (!slot) return std::nullopt;
        if (slot->value) --_value_count;
        return std::move(slot->value);
    }

    // Cancels every timer and drops every pending value uncounted.
    void discard_all() {
        std::lock_guard lock(_mutex);
        _slots.for_each([this](std::string_view, const Slot& slot) {
            if (slot.timer) _scheduler.cancel(*slot.timer);
        });
        _slots.clear();
        _value_count = 0;
    }

    std::size_t size() const {
        std::lock_guard lock(_mutex);
        return _value_count;
    }
    std::size_t timer_count() const {
        std::lock_guard lock(_mutex);
        std::size_t count = 0;
        _slots.for_each([&count](std::string_view, const Slot& slot) { count += slot.timer.has_value(); });
        return count;
    }

private:
    // A key's pending value and its timer record; either may be there without the other.
    struct Slot {
        std::optional<T> value;
        std::optional<TimerId> timer;
    };

    void _schedule_locked(Slot& slot, const std::string& key, double delay) {
        delay = std::max(MIN_PENDING_WAIT_S, delay);
        // A still-pending timer is moved, not replaced. One already taken to run still posts
        // its finalize, which takes whatever is pending by then; a new timer is started as well
        // for what may come after it.
        if (slot.timer && _scheduler.reschedule(*slot.timer, delay)) return;
        slot.timer = _scheduler.schedule(delay, [this, key] { _fire(key); });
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
    // Hashed, not ordered, and one table for values and timers: every live gift and like looks
    // its key up once, and nothing needs the keys in order. A slot is held only until the next
    // insert, as the table may then move it.
    FlatTextMap<Slot> _slots;
    std::size_t _value_count = 0;
};

}  // namespace krv
