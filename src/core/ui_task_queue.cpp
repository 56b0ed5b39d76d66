#include "core/ui_task_queue.h"

#include <string>

namespace krv {

UiTaskQueue::UiTaskQueue(const Log& diagnostics) : _log(diagnostics.area("KRV UI")) {}

void UiTaskQueue::post_ui(std::function<void()> task) {
    if (_closing.load() || !task) return;
    try {
        std::lock_guard lock(_mutex);
        _tasks.push_back(std::move(task));
        // Under the lock, so that set_wake({}) at shutdown is final. The wake-up only posts
        // to the event loop, which takes none of our locks.
        if (_tasks.size() == 1 && !_wake_pending && _wake) {
            _wake_pending = true;
            _wake();
        }
    } catch (...) {
        // Dropped (a failed wake-up leaves it to the timed pass); posting never throws.
        _log.swallowed("a posted task was dropped");
    }
}

void UiTaskQueue::set_wake(std::function<void()> wake) {
    std::lock_guard lock(_mutex);
    _wake = std::move(wake);
    _wake_pending = false;
}

std::size_t UiTaskQueue::drain_pass() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(_mutex);
        // A task posted from here on may wake the next pass.
        _wake_pending = false;
        const std::size_t n = std::min(_tasks.size(), MAX_TASKS_PER_PASS);
        for (std::size_t i = 0; i < n; ++i) {
            batch.push_back(std::move(_tasks.front()));
            _tasks.pop_front();
        }
    }
    for (auto& task : batch) {
        // A task that ends the program leaves the rest of its pass unrun.
        if (_closing.load()) break;
        try {
            task();
        } catch (...) {
            _log.line(describe_current_exception());
        }
    }
    return batch.size();
}

void UiTaskQueue::discard_all() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(_mutex);
    dropped.swap(_tasks);
}

std::size_t UiTaskQueue::size() const {
    std::lock_guard lock(_mutex);
    return _tasks.size();
}

}  // namespace krv
