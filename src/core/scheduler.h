#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/clock.h"

namespace krv {

using TimerId = std::uint64_t;

// One-shot, cancellable timers. Callbacks run on the scheduler's own thread (production)
// or inside ManualScheduler::advance (tests); they must not block for long.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs fn once, delay_s seconds from now. Never returns 0.
    virtual TimerId schedule(double delay_s, std::function<void()> fn) = 0;
    // True when the timer was still pending and will now never run.
    virtual bool cancel(TimerId id) = 0;
};

// Production scheduler: one timer thread, ordered by a monotonic clock.
class ThreadScheduler final : public Scheduler {
public:
    ThreadScheduler();
    ~ThreadScheduler() override;
    ThreadScheduler(const ThreadScheduler&) = delete;
    ThreadScheduler& operator=(const ThreadScheduler&) = delete;

    TimerId schedule(double delay_s, std::function<void()> fn) override;
    bool cancel(TimerId id) override;
    // Stops the thread; pending timers never run. Called by the destructor too.
    void shutdown();

private:
    void _run();

    using Steady = std::chrono::steady_clock;
    struct Entry {
        TimerId id;
        std::function<void()> fn;
    };
    std::mutex _mutex;
    std::condition_variable _cv;
    std::multimap<Steady::time_point, Entry> _timers;
    std::unordered_map<TimerId, Steady::time_point> _due_by_id;
    TimerId _next_id = 1;
    bool _stopping = false;
    std::thread _thread;
};

// Test scheduler driven by a ManualClock: advance() moves the clock and runs every timer
// that falls due, in due order (equal times in scheduling order), at its due time.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(ManualClock& clock) : _clock(clock) {}
    TimerId schedule(double delay_s, std::function<void()> fn) override;
    bool cancel(TimerId id) override;
    void advance(double seconds);
    std::size_t pending() const;

private:
    ManualClock& _clock;
    mutable std::mutex _mutex;
    std::map<std::pair<double, TimerId>, std::function<void()>> _timers;
    std::unordered_map<TimerId, double> _due_by_id;
    TimerId _next_id = 1;
};

}  // namespace krv
