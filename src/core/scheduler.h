#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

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

namespace detail {

// Pending timers in due order, equal times in the order they were scheduled or moved. Each
// delay has its own list, in due order: a restart with the delay it had (the usual case) goes
// to the end of that list, no search, as nothing with that delay is due later. The lists'
// first timers are kept in order for what runs next. Not locked: the scheduler locks.
template <class Time, class Delay>
class TimerQueue {
public:
    using Fn = std::function<void()>;

    TimerId add(Time due, Delay delay, Fn fn);
    // False when the timer is not pending.
    bool remove(TimerId id);
    bool move(TimerId id, Time due, Delay delay);
    bool is_next(TimerId id) const;
    bool empty() const { return _heads.empty(); }
    std::size_t size() const { return _size; }
    // Only when not empty.
    Time next_due() const { return _heads.begin()->due; }
    Fn pop_next();
    void clear();
    // An id no timer has: what a stopped scheduler hands out.
    TimerId unused_id() { return ++_unused_ids << 32; }

private:
    static constexpr std::uint32_t NONE = UINT32_MAX;
    // Ids are the node's index + 1 with its generation above: lookups index, and an id stays
    // dead once its node is reused.
    struct Node {
        Time due{};
        std::uint64_t sequence = 0;
        Fn fn;
        std::uint32_t prev = NONE, next = NONE, lane = NONE;
        std::uint32_t generation = 1;
        bool live = false;
    };
    struct Lane {
        Delay delay{};
        std::uint32_t first = NONE, last = NONE;
    };
    struct Head {
        Time due;
        std::uint64_t sequence;
        std::uint32_t lane;
        bool operator<(const Head& o) const { return due < o.due || (!(o.due < due) && sequence < o.sequence); }
    };

    std::uint32_t _find(TimerId id) const;
    std::uint32_t _lane_for(Delay delay);
    void _link(std::uint32_t index, std::uint32_t lane);
    void _unlink(std::uint32_t index);
    void _release_if_empty(std::uint32_t lane);
    void _free(std::uint32_t index);
    Head _head_of(std::uint32_t index) const { return {_nodes[index].due, _nodes[index].sequence, _nodes[index].lane}; }

    std::vector<Node> _nodes;
    std::vector<std::uint32_t> _free_nodes;
    std::vector<Lane> _lanes;
    std::vector<std::uint32_t> _free_lanes;
    std::map<Delay, std::uint32_t> _lane_by_delay;
    std::set<Head> _heads;
    std::uint64_t _next_sequence = 1;
    std::size_t _size = 0;
    TimerId _unused_ids = 0;
};

}  // namespace detail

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
