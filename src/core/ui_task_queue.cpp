#include "core/ui_task_queue.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>

namespace krv {

namespace {

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return (status == 0 && out) ? std::string(out.get()) : std::string(name);
}

}  // namespace

std::string describe_current_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        return demangle(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return (type ? demangle(type->name()) : std::string("unknown")) + ": ";
    }
}

UiTaskQueue::UiTaskQueue(std::ostream& diagnostics) : _diagnostics(diagnostics) {}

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
        // A task that cannot be queued is dropped (a failed wake-up leaves it to the timed pass).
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
            _diagnostics << "[KRV UI] " << describe_current_exception() << std::endl;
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
