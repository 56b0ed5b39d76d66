#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/hash_buckets.h"

namespace krv::live {

// How one timestamp cache judges and forgets keys.
struct CachePolicy {
    double window = 3.0;                 // a key seen less than this many seconds ago is a duplicate
    std::size_t prune_above = 2000;      // prune after a recording that leaves more entries than this
    double keep_age = 9.0;               // pruning keeps entries at most this old...
    bool keep_strictly_younger = false;  // ...or only those younger than it
};

// Key -> last recorded arrival time (wall seconds). Not thread safe: the intake lock guards it.
//
// Every live event records a key in a cache or two, and in a busy room about as many old keys
// leave as new ones come; the layout serves that stream. The recordings themselves (key text
// and time) sit in a ring in the order they were made: written at the back, pruned from the
// front, both in sequence. A table of (hash, position) pairs, small enough to stay in the
// processor's caches far better than the recordings, finds a key's newest recording. A new key
// then reads two table buckets out of order and nothing else: its own, and the one of the
// recording that its arrival prunes.
class TimestampCache {
public:
    explicit TimestampCache(CachePolicy policy) : _policy(policy) {}

    // Accept-and-record: a duplicate keeps its old time; anything else is recorded now.
    bool accept_and_record(std::string_view key, double now);
    // Sliding: the key's time is refreshed on every call, duplicate or not.
    bool sliding(std::string_view key, double now);
    // Sliding with an explicit window, pruning above 2000 entries to max(3, 3 x window).
    bool seen_recent(std::string_view key, double now, double window);

    std::size_t size() const { return _size; }
    std::size_t peak_size() const { return _peak; }
    bool contains(std::string_view key) const;
    const CachePolicy& policy() const { return _policy; }

private:
    // Live event keys are mostly 5 to 30 bytes; a recording is one cache line.
    static constexpr std::size_t INLINE_TEXT = 48;
    struct alignas(64) Recording {
        double time;
        std::uint32_t hash;
        std::uint32_t size;      // of the key text
        char text[INLINE_TEXT];  // the text if it fits, else it is in _long_texts
    };
    bool _sliding(std::string_view key, double now, double window, std::size_t prune_above, double keep_age,
                  bool strict);
    const Recording& _at(std::uint64_t pos) const { return _ring[pos & _mask]; }
    std::string_view _text(std::uint64_t pos) const;
    // The bucket holding key, or the empty one where it would go; `found` tells which.
    std::size_t _find(std::string_view key, std::uint32_t hash, bool& found) const;
    // Records key now, as the newest recording of the key in bucket `at`.
    void _record(std::size_t at, bool found, std::string_view key, std::uint32_t hash, double now);
    void _prune(double now, std::size_t prune_above, double keep_age, bool strict);
    // Forgets the oldest recording, and its key when it is the key's newest.
    void _pop_front();
    // Doubles the ring.
    void _grow_ring();
    // Lays the keys' newest recordings out again in time order, in a ring of `capacity`.
    void _rebuild(std::size_t capacity);

    CachePolicy _policy;
    std::vector<Recording> _ring;          // a power of two
    std::vector<std::string> _long_texts;  // by ring index, only for texts longer than INLINE_TEXT
    std::size_t _mask = 0;                 // ring size - 1
    std::uint64_t _head = 0;               // position of the oldest recording
    std::uint64_t _tail = 0;               // position the next recording takes
    std::size_t _stale = 0;                // recordings whose key was recorded again later
    // Refer to the low 32 bits of the position of each key's newest recording.
    HashBuckets _buckets;
    std::size_t _size = 0;  // keys
    std::size_t _peak = 0;
    bool _in_order = true;  // false once the wall clock went back: prune sorts first
};

}  // namespace krv::live
