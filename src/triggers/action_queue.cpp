/*
 * Passes action items between threads through a deque under one mutex, with a condition variable
 * for the consumer's wait. Items join at the back and leave at the front. Purges reach waiting
 * items only; one that take() has returned must be stopped by other means.
 */
#include "triggers/action_queue.h"

#include <algorithm>
#include <chrono>

namespace krv {

void ActionQueue::put(ActionItem item) {
    {
        std::lock_guard lock(_mutex);
        _items.push_back(std::move(item));
    }
    // Notified after the lock is released, so the woken consumer does not run straight into a held
    // mutex.
    _cv.notify_one();
}

std::optional<ActionItem> ActionQueue::take(double timeout_s) {
    std::unique_lock lock(_mutex);
    // The predicate is tested before any waiting, so an item already queued is returned at once.
    if (!_cv.wait_for(lock, std::chrono::duration<double>(timeout_s), [&] { return !_items.empty(); })) {
        return std::nullopt;
    }
    ActionItem item = std::move(_items.front());
    _items.pop_front();
    return item;
}

void ActionQueue::wake_all() {
    _cv.notify_all();
}

template <class Pred>
void ActionQueue::_remove_if(Pred pred) {
    std::lock_guard lock(_mutex);
    _items.erase(std::remove_if(_items.begin(), _items.end(), pred), _items.end());
}

void ActionQueue::clear() {
    std::lock_guard lock(_mutex);
    _items.clear();
}

void ActionQueue::purge_action(const std::string& action_id) {
    if (action_id.empty()) return;
    _remove_if([&](const ActionItem& it) { return it.action_id == action_id; });
}

void ActionQueue::purge_test_actions(const std::optional<std::string>& action_id) {
    _remove_if([&](const ActionItem& it) { return it.is_test() && (!action_id || it.action_id == *action_id); });
}

std::vector<ActionItem> ActionQueue::snapshot() const {
    std::lock_guard lock(_mutex);
    return {_items.begin(), _items.end()};
}

std::size_t ActionQueue::size() const {
    std::lock_guard lock(_mutex);
    return _items.size();
}

}  // namespace krv
