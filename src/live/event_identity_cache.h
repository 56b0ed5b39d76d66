#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "live/key_time_table.h"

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
    bool contains(const std::string& key) const { return _times.contains(key); }
    const CachePolicy& policy() const { return _policy; }

private:
    using Slot = KeyTimeTable::Slot;
    // One recording in time order, naming its key's slot. A key is only forgotten when its
    // newest recording (always the last of its recordings here) leaves the front, so every
    // recording in _order names a slot that is in use.
    struct Recording {
        double time;
        std::uint64_t seq;
        Slot slot;
    };

    bool _sliding(const std::string& key, double now, double window, std::size_t prune_above, double keep_age,
                  bool strict);
    bool _current(const Recording& r) const { return _times.entry(r.slot).seq == r.seq; }
    void _record(Slot slot, double now);
    void _prune(double now, std::size_t prune_above, double keep_age, bool strict);

    void _rebuild_order();

    CachePolicy _policy;
    KeyTimeTable _times;
    // Every recording in time order, so pruning takes old entries from the front instead of
    // scanning the whole cache on every recording. A recording whose key was recorded again
    // later is stale and is skipped. Valid while times never went backwards (_in_order).
    std::deque<Recording> _order;
    std::uint64_t _last_seq = 0;
    bool _in_order = true;
    std::size_t _peak = 0;
};

}  // namespace krv::live
