#pragma once
#include <functional>

#include "core/scheduler.h"
#include "core/ui_task_queue.h"

namespace krv {

// Timers whose callbacks run on the UI thread ("call this in N ms").
class UiTimers {
public:
    virtual ~UiTimers() = default;
    virtual void call_later(int ms, std::function<void()> fn) = 0;
};

// UI timers built from a Scheduler and the UI task queue: the timer thread posts the
// callback, the UI thread runs it. Tests pair it with a ManualScheduler.
class SchedulerUiTimers final : public UiTimers {
public:
    SchedulerUiTimers(Scheduler& scheduler, UiPoster& poster) : _scheduler(scheduler), _poster(poster) {}
    void call_later(int ms, std::function<void()> fn) override {
        _scheduler.schedule(ms / 1000.0, [this, fn = std::move(fn)]() mutable { _poster.post_ui(std::move(fn)); });
    }

private:
    Scheduler& _scheduler;
    UiPoster& _poster;
};

}  // namespace krv
