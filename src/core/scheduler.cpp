#include "core/scheduler.h"

#include <chrono>

namespace krv {

ThreadScheduler::ThreadScheduler() : _thread([this] { _run(); }) {}

ThreadScheduler::~ThreadScheduler() {
    shutdown();
}

void ThreadScheduler::shutdown() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _entry_by_id.clear();
        _timers.clear();
    }
    _cv.notify_all();
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

ThreadScheduler::Steady::time_point ThreadScheduler::_due_in(double delay_s) {
    if (delay_s < 0) delay_s = 0;
    return Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(delay_s));
}

TimerId ThreadScheduler::schedule(double delay_s, std::function<void()> fn) {
    const auto due = _due_in(delay_s);
    TimerId id = 0;
    {
        std::lock_guard lock(_mutex);
        id = _next_id++;
        if (_stopping) return id;
        _entry_by_id.emplace(id, _timers.emplace(due, Entry{id, std::move(fn)}));
    }
    _cv.notify_all();
    return id;
}

bool ThreadScheduler::cancel(TimerId id) {
    std::lock_guard lock(_mutex);
    auto it = _entry_by_id.find(id);
    if (it == _entry_by_id.end()) return false;
    _timers.erase(it->second);
    _entry_by_id.erase(it);
    return true;
}

bool ThreadScheduler::reschedule(TimerId id, double delay_s) {
    const auto due = _due_in(delay_s);
    bool earliest = false;
    {
        std::lock_guard lock(_mutex);
        auto it = _entry_by_id.find(id);
        if (it == _entry_by_id.end()) return false;
        // The node itself moves: no allocation. Inserted with the end as its hint, it goes after
        // the timers already due at that time (as a newly scheduled one would), and a restart's
        // new time, usually the latest, is placed without a search.
        auto node = _timers.extract(it->second);
        node.key() = due;
        it->second = _timers.insert(_timers.end(), std::move(node));
        earliest = it->second == _timers.begin();
    }
    // The thread may be waiting for a later time.
    if (earliest) _cv.notify_all();
    return true;
}

void ThreadScheduler::_run() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        if (_timers.empty()) {
            _cv.wait(lock);
            continue;
        }
        auto first = _timers.begin();
        if (first->first > Steady::now()) {
            // A copy: wait_until reads the time again after waking, when a cancel may have
            // erased the timer's entry (and its key) meanwhile.
            const Steady::time_point due = first->first;
            _cv.wait_until(lock, due);
            continue;
        }
        auto fn = std::move(first->second.fn);
        _entry_by_id.erase(first->second.id);
        _timers.erase(first);
        lock.unlock();
        try {
            fn();
        } catch (...) {
            // A timer callback's failure must not end the timer thread.
        }
        lock.lock();
    }
}

ManualScheduler::Timers::key_type ManualScheduler::_next_slot_locked(double delay_s) {
    if (delay_s < 0) delay_s = 0;
    return {_clock.now() + delay_s, _next_sequence++};
}

TimerId ManualScheduler::schedule(double delay_s, std::function<void()> fn) {
    std::lock_guard lock(_mutex);
    TimerId id = _next_id++;
    _entry_by_id.emplace(id, _timers.emplace(_next_slot_locked(delay_s), Entry{id, std::move(fn)}).first);
    return id;
}

bool ManualScheduler::cancel(TimerId id) {
    std::lock_guard lock(_mutex);
    auto it = _entry_by_id.find(id);
    if (it == _entry_by_id.end()) return false;
    _timers.erase(it->second);
    _entry_by_id.erase(it);
    return true;
}

bool ManualScheduler::reschedule(TimerId id, double delay_s) {
    std::lock_guard lock(_mutex);
    auto it = _entry_by_id.find(id);
    if (it == _entry_by_id.end()) return false;
    // A fresh sequence number: among equal due times it now runs after every timer scheduled
    // before this call, as a newly scheduled one would.
    auto node = _timers.extract(it->second);
    node.key() = _next_slot_locked(delay_s);
    it->second = _timers.insert(_timers.end(), std::move(node));
    return true;
}

void ManualScheduler::advance(double seconds) {
    const double target = _clock.now() + seconds;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(_mutex);
            if (_timers.empty() || _timers.begin()->first.first > target) break;
            auto first = _timers.begin();
            if (first->first.first > _clock.now()) _clock.set(first->first.first);
            fn = std::move(first->second.fn);
            _entry_by_id.erase(first->second.id);
            _timers.erase(first);
        }
        fn();
    }
    if (_clock.now() < target) _clock.set(target);
}

std::size_t ManualScheduler::pending() const {
    std::lock_guard lock(_mutex);
    return _timers.size();
}

}  // namespace krv
