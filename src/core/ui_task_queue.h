#pragma once
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "core/log.h"

namespace krv {

// What a part needs to reach the UI thread: hand over a task, never blocking.
class UiPoster {
public:
    virtual ~UiPoster() = default;
    virtual void post_ui(std::function<void()> task) = 0;
};

// Many producers, one consumer (the UI thread). The front end drains it every 25 ms, and
// sooner when woken: the first task posted into an empty queue calls the wake-up, so work
// from other threads does not wait for the next timed pass. Core tests call drain_pass()
// by hand.
class UiTaskQueue final : public UiPoster {
public:
    static constexpr std::size_t MAX_TASKS_PER_PASS = 200;
    static constexpr int PASS_INTERVAL_MS = 25;

    // diagnostics: where a failing task's "[KRV UI] {type}: {text}" line goes.
    explicit UiTaskQueue(const Log& diagnostics);

    // Drops the task once close() has been called; never throws.
    void post_ui(std::function<void()> task) override;
    // Called (on the posting thread) when a post finds the queue empty and no wake-up is
    // outstanding; it must only schedule a pass, never run one. An empty function turns it
    // off: once this returns, the old one is never called again.
    void set_wake(std::function<void()> wake);
    // Runs at most MAX_TASKS_PER_PASS tasks in posting order; returns how many ran.
    std::size_t drain_pass();
    // From now on every post is dropped (the program is ending).
    void close() { _closing.store(true); }
    bool closing() const { return _closing.load(); }
    // Takes every waiting task out without running it.
    void discard_all();
    std::size_t size() const;

private:
    Log _log;
    mutable std::mutex _mutex;
    std::deque<std::function<void()>> _tasks;
    std::function<void()> _wake;  // guarded by _mutex
    bool _wake_pending = false;   // guarded by _mutex: a pass is scheduled and has not begun
    std::atomic<bool> _closing{false};
};

}  // namespace krv
