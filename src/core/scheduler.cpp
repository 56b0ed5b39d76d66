/*
 * Runs one-shot timers in order of due time, either on a thread of its own or inside a caller's
 * advance(). In both, the mutex guards the queue, and a callback is taken out under the lock but
 * run without it, so it may schedule or cancel timers itself. The timer thread is signalled only
 * when a change brings its next wake-up forward or stops it.
 */
#include "core/scheduler.h"

#include <chrono>

namespace krv {

// The thread starts here, so _thread is declared last in the class: the members _run uses are
// built before it.
ThreadScheduler::ThreadScheduler() : _thread([this] { _run(); }) {}

ThreadScheduler::~ThreadScheduler() {
    shutdown();
}

void ThreadScheduler::shutdown() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _timers.clear();
    }
    _cv.notify_all();
    // A callback may call shutdown() on the timer thread, which cannot join itself; the loop then
    // ends once that callback returns.
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

ThreadScheduler::Steady::duration ThreadScheduler::_delay_of(double delay_s) {
    if (delay_s < 0) delay_s = 0;
    return std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(delay_s));
}

TimerId ThreadScheduler::schedule(double delay_s, std::function<void()> fn) {
    const auto delay = _delay_of(delay_s);
    const auto due = Steady::now() + delay;
    TimerId id = 0;
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return _timers.unused_id();
        id = _timers.add(due, delay, std::move(fn));
        if (!_timers.is_next(id)) return id;
    }
    // The thread may be waiting for a later time.
    _cv.notify_all();
    return id;
}

bool ThreadScheduler::cancel(TimerId id) {
    std::lock_guard lock(_mutex);
    return _timers.remove(id);
}

bool ThreadScheduler::reschedule(TimerId id, double delay_s) {
    const auto delay = _delay_of(delay_s);
    const auto due = Steady::now() + delay;
    {
        std::lock_guard lock(_mutex);
        if (!_timers.move(id, due, delay)) return false;
        if (!_timers.is_next(id)) return true;
    }
    _cv.notify_all();
    return true;
}

void ThreadScheduler::_run() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        if (_timers.empty()) {
            _cv.wait(lock);
            continue;
        }
        // A copy: wait_until reads the time again after waking, when a cancel may have
        // removed the timer meanwhile.
        const Steady::time_point due = _timers.next_due();
        // The wait may end early, by a signal or spuriously, so the queue is read afresh after
        // each wake.
        if (due > Steady::now()) {
            _cv.wait_until(lock, due);
            continue;
        }
        // Popped before the lock is released: from here on cancel() and reschedule() no longer
        // find this timer.
        auto fn = _timers.pop_next();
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
    if (delay_s < 0) delay_s = 0;
    std::lock_guard lock(_mutex);
    return _timers.add(_clock.now() + delay_s, delay_s, std::move(fn));
}

bool ManualScheduler::cancel(TimerId id) {
    std::lock_guard lock(_mutex);
    return _timers.remove(id);
}

bool ManualScheduler::reschedule(TimerId id, double delay_s) {
    if (delay_s < 0) delay_s = 0;
    std::lock_guard lock(_mutex);
    return _timers.move(id, _clock.now() + delay_s, delay_s);
}

void ManualScheduler::advance(double seconds) {
    const double target = _clock.now() + seconds;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(_mutex);
            // The queue is read again each round, so timers added by callbacks count too: in
            // advance(10) from 0, a callback at 3 that schedules 4 s more has that timer run at 7.
            if (_timers.empty() || _timers.next_due() > target) break;
            const double due = _timers.next_due();
            if (due > _clock.now()) _clock.set(due);
            fn = _timers.pop_next();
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
