/*
 * Counts readings per key and forgets the oldest keys in blocks; the map and the insertion queue
 * hold the same keys and change together under _mutex.
 */
#include "speech/spam_tracker.h"

namespace krv::speech {

int SpamTracker::count(const std::string& key) {
    std::lock_guard lock(_mutex);
    auto [it, inserted] = _counts.try_emplace(key, 0);
    int result = ++it->second;
    if (inserted) _insertion_order.push_back(key);
    // The 10,001st key drops the 5,001 oldest at once; the key just added is at the back and
    // stays.
    if (_counts.size() > MAX_KEYS) {
        while (_counts.size() > KEEP_KEYS) {
            _counts.erase(_insertion_order.front());
            _insertion_order.pop_front();
        }
    }
    return result;
}

void SpamTracker::clear() {
    std::lock_guard lock(_mutex);
    _counts.clear();
    _insertion_order.clear();
}

std::size_t SpamTracker::size() const {
    std::lock_guard lock(_mutex);
    return _counts.size();
}

}  // namespace krv::speech
