#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

namespace krv::live {

// How one timestamp cache judges and forgets keys.
struct CachePolicy {
    double window = 3.0;                 // a key seen less than this many seconds ago is a duplicate
    std::size_t prune_above = 2000;      // prune after a recording that leaves more entries than this
    double keep_age = 9.0;               // pruning keeps entries at most this old...
    bool keep_strictly_younger = false;  // ...or only those younger than it
};

// Key -> last recorded arrival time (wall seconds). Not thread safe: the intake lock guards it.
class TimestampCache {
public:
    explicit TimestampCache(CachePolicy policy) : _policy(policy) {}

    // Accept-and-record: a duplicate keeps its old time; anything else is recorded now.
    bool accept_and_record(const std::string& key, double now);
    // Sliding: the key's time is refreshed on every call, duplicate or not.
    bool sliding(const std::string& key, double now);
    // Sliding with an explicit window, pruning above 2000 entries to max(3, 3 x window).
    bool seen_recent(const std::string& key, double now, double window);

    std::size_t size() const { return _times.size(); }
    std::size_t peak_size() const { return _peak; }
    bool contains(const std::string& key) const { return _times.count(key) != 0; }
    const CachePolicy& policy() const { return _policy; }

private:
    bool _sliding(const std::string& key, double now, double window, std::size_t prune_above, double keep_age,
                  bool strict);
    using Times = std::unordered_map<std::string, double>;
    // `found` is the key's entry in _times, or its end when the key is new.
    void _store(Times::iterator found, const std::string& key, double now);
    void _prune(double now, std::size_t prune_above, double keep_age, bool strict);

    void _rebuild_order();

    CachePolicy _policy;
    Times _times;
    // Every recording in time order, so pruning takes old entries from the front instead of
    // scanning the whole cache on every recording. An entry whose key was recorded again
    // later is stale and is skipped. Valid while times never went backwards (_in_order).
    std::deque<std::pair<double, std::string>> _order;
    bool _in_order = true;
    std::size_t _peak = 0;
};

}  // namespace krv::live
