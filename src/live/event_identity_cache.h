#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/flat_text_map.h"

namespace krv::live {

// How one timestamp cache judges and forgets keys.
struct CachePolicy {
    double window = 3.0;                 // a key seen less than this many seconds ago is a duplicate
    std::size_t prune_above = 2000;      // prune after a recording that leaves more entries than this
    double keep_age = 9.0;               // pruning keeps entries at most this old...
    bool keep_strictly_younger = false;  // ...or only those younger than it
};

// When a key was last recorded, and that recording's place in the order of all of them.
struct KeyTime {
    double time = 0.0;
    std::uint64_t seq = 0;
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
    bool contains(const std::string& key) const { return _times.find(key) != nullptr; }
    const CachePolicy& policy() const { return _policy; }

private:
    using Slot = FlatTextMap<KeyTime>::Slot;
    // One recording in time order, naming its key's slot. A key is only forgotten when its
    // newest recording (always the last of its recordings here) leaves the front, so every
    // recording in _order names a slot that is in use.
    struct Recording {
        double time;
        std::uint64_t seq;
        Slot slot;
    };

    // Recordings oldest first, in a ring of a power-of-two size: the steady state pushes one
    // and pops one per call, which a ring does without any allocation.
    class Queue {
    public:
        bool empty() const { return _count == 0; }
        std::size_t size() const { return _count; }
        const Recording& front() const { return _ring[_head]; }
        const Recording& back() const { return _ring[(_head + _count - 1) & _mask]; }
        void push_back(const Recording& r) {
            if (_count == _mask + 1) _grow();
            _ring[(_head + _count) & _mask] = r;
            ++_count;
        }
        void pop_front() {
            _head = (_head + 1) & _mask;
            --_count;
        }
        void clear() { _head = _count = 0; }
        template <class Less>
        void sort(Less less) {
            if (_head + _count > _ring.size()) {  // wrapped: lay it out from the start
                std::rotate(_ring.begin(), _ring.begin() + _head, _ring.end());
                _head = 0;
            }
            std::sort(_ring.begin() + _head, _ring.begin() + _head + _count, less);
        }

    private:
        void _grow() {
            std::vector<Recording> next(std::max<std::size_t>(64, 2 * _ring.size()));
            for (std::size_t i = 0; i < _count; ++i) next[i] = _ring[(_head + i) & _mask];
            _ring.swap(next);
            _mask = _ring.size() - 1;
            _head = 0;
        }

        std::vector<Recording> _ring;
        std::size_t _mask = static_cast<std::size_t>(-1);  // ring size - 1: no division by 24
        std::size_t _head = 0;
        std::size_t _count = 0;
    };

    bool _sliding(const std::string& key, double now, double window, std::size_t prune_above, double keep_age,
                  bool strict);
    bool _current(const Recording& r) const { return _times.value(r.slot).seq == r.seq; }
    void _record(Slot slot, double now);
    void _prune(double now, std::size_t prune_above, double keep_age, bool strict);

    void _rebuild_order();

    CachePolicy _policy;
    // The caches record every live event and forget about as many keys as they learn: a key
    // keeps its slot until it is erased, and short keys need no allocation.
    FlatTextMap<KeyTime> _times;
    // Every recording in time order, so pruning takes old entries from the front instead of
    // scanning the whole cache on every recording. A recording whose key was recorded again
    // later is stale and is skipped. Valid while times never went backwards (_in_order).
    Queue _order;
    std::uint64_t _last_seq = 0;
    bool _in_order = true;
    std::size_t _peak = 0;
};

}  // namespace krv::live
