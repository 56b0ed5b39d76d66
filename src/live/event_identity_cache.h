#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>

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
    void _store(const std::string& key, double now);
    void _prune(double now, std::size_t prune_above, double keep_age, bool strict);

    CachePolicy _policy;
    std::unordered_map<std::string, double> _times;
    // No stored time is older than this, so a pruning pass that could remove nothing is skipped.
    double _oldest_bound = 0.0;
    std::size_t _peak = 0;
};

}  // namespace krv::live
