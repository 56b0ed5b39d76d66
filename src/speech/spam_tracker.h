#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace krv::speech {

// How many times each viewer's comment (by folded text) reached the spam test since the
// connection started. Bounded: past MAX_KEYS only the KEEP_KEYS most recently inserted keys
// stay. Safe from any thread.
class SpamTracker {
public:
    static constexpr std::size_t MAX_KEYS = 10000;
    static constexpr std::size_t KEEP_KEYS = 5000;
    static constexpr int READS_ALLOWED = 3;

    // Counts one more reading of `key` and returns the new count.
    int count(const std::string& key);
    void clear();
    std::size_t size() const;

private:
    mutable std::mutex _mutex;
    std::unordered_map<std::string, int> _counts;
    std::deque<std::string> _insertion_order;  // first insertion only; a count update does not move a key
};

}  // namespace krv::speech
