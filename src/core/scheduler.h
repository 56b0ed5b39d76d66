#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "core/clock.h"
#include "core/timer_queue.h"

namespace krv {

// One-shot, cancellable timers. Callbacks run on the scheduler's own thread (production)
// or inside ManualScheduler::advance (tests); they must not block for long.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs fn once, delay_s seconds from now. Never returns 0.
    virtual TimerId schedule(double delay_s, std::function<void()> fn) = 0;
    // True when the timer was still pending and will now never run.
    virtual bool cancel(TimerId id) = 0;
    // Moves a still-pending timer to delay_s seconds from now, keeping its id and callback;
    // among timers due at the same time it then runs after those scheduled before this call,
    // as a new timer would. False when the timer already ran (or is running) or was cancelled.
    virtual bool reschedule(TimerId id, double delay_s) = 0;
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
    bool reschedule(TimerId id, double delay_s) override;
    // Stops the thread; pending timers never run. Called by the destructor too.
    void shutdown();

private:
    void _run();

    using Steady = std::chrono::steady_clock;
    static Steady::duration _delay_of(double delay_s);

    std::mutex _mutex;
    std::condition_variable _cv;
    detail::TimerQueue<Steady::time_point, Steady::duration> _timers;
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
    bool reschedule(TimerId id, double delay_s) override;
    void advance(double seconds);
    std::size_t pending() const;

private:
    ManualClock& _clock;
    mutable std::mutex _mutex;
    detail::TimerQueue<double, double> _timers;
};

}  // namespace krv
