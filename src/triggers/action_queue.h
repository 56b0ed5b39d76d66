#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace krv {

// One queued run of an action. An item with a test generation is a test item.
struct ActionItem {
    std::string action_id;
    long long repeat = 1;
    std::optional<long long> test_generation;

    bool is_test() const { return test_generation.has_value(); }
    bool operator==(const ActionItem&) const = default;
};

// The unbounded first-in-first-out action queue: producers on the UI thread, one consumer.
// Purges take items out and put the rest back under one lock, so the worker never sees a
// half-filtered queue and the kept items keep their order.
class ActionQueue {
public:
    void put(ActionItem item);
    // Waits at most timeout_s seconds for an item.
    std::optional<ActionItem> take(double timeout_s);
    // Wakes a waiting take() without an item (used when the worker must end).
    void wake_all();

    void clear();
    // Every waiting item of that action, live or test; an empty id does nothing.
    void purge_action(const std::string& action_id);
    // Waiting test items only: of that action, or all of them when no id is given.
    void purge_test_actions(const std::optional<std::string>& action_id = std::nullopt);

    std::vector<ActionItem> snapshot() const;
    std::size_t size() const;

private:
    template <class Pred>
    void _remove_if(Pred pred);

    mutable std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<ActionItem> _items;
};

}  // namespace krv
