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
        _timers.clear();
        _due_by_id.clear();
    }
    _cv.notify_all();
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

TimerId ThreadScheduler::schedule(double delay_s, std::function<void()> fn) {
    if (delay_s < 0) delay_s = 0;
    auto due = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(delay_s));
    TimerId id = 0;
    {
        std::lock_guard lock(_mutex);
        id = _next_id++;
        if (_stopping) return id;
        _timers.emplace(due, Entry{id, std::move(fn)});
        _due_by_id.emplace(id, due);
    }
    _cv.notify_all();
    return id;
}

bool ThreadScheduler::cancel(TimerId id) {
    std::lock_guard lock(_mutex);
    auto it = _due_by_id.find(id);
    if (it == _due_by_id.end()) return false;
    auto range = _timers.equal_range(it->second);
    for (auto t = range.first; t != range.second; ++t) {
        if (t->second.id == id) {
            _timers.erase(t);
            break;
        }
    }
    _due_by_id.erase(it);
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
        _due_by_id.erase(first->second.id);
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

TimerId ManualScheduler::schedule(double delay_s, std::function<void()> fn) {
    std::lock_guard lock(_mutex);
    if (delay_s < 0) delay_s = 0;
    TimerId id = _next_id++;
    double due = _clock.now() + delay_s;
    _timers.emplace(std::make_pair(due, id), std::move(fn));
    _due_by_id.emplace(id, due);
    return id;
}

bool ManualScheduler::cancel(TimerId id) {
    std::lock_guard lock(_mutex);
    auto it = _due_by_id.find(id);
    if (it == _due_by_id.end()) return false;
    _timers.erase(std::make_pair(it->second, id));
    _due_by_id.erase(it);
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
            fn = std::move(first->second);
            _due_by_id.erase(first->first.second);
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
