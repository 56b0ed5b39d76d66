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
    struct Entry {
        TimerId id;
        std::function<void()> fn;
    };
    using Timers = std::multimap<Steady::time_point, Entry>;
    static Steady::time_point _due_in(double delay_s);

    std::mutex _mutex;
    std::condition_variable _cv;
    Timers _timers;
    // Each pending timer's entry: its iterator stays valid while other timers come and go.
    std::unordered_map<TimerId, Timers::iterator> _entry_by_id;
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
    bool reschedule(TimerId id, double delay_s) override;
    void advance(double seconds);
    std::size_t pending() const;

private:
    struct Entry {
        TimerId id;
        std::function<void()> fn;
    };
    // Ordered by due time, then by when the timer was last scheduled or moved.
    using Timers = std::map<std::pair<double, std::uint64_t>, Entry>;
    Timers::key_type _next_slot_locked(double delay_s);

    ManualClock& _clock;
    mutable std::mutex _mutex;
    Timers _timers;
    std::unordered_map<TimerId, Timers::iterator> _entry_by_id;
    TimerId _next_id = 1;
    std::uint64_t _next_sequence = 1;
};

}  // namespace krv
