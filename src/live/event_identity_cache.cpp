#include "live/event_identity_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/short_text_hash.h"

namespace krv::live {

namespace {

constexpr std::size_t MIN_RING = 64;

bool too_old(double age, double keep_age, bool strict) {
    return strict ? age >= keep_age : age > keep_age;
}

// A stored time of 0 means "never seen".
bool recent(double stored, double now, double window) {
    return stored != 0.0 && now - stored < window;
}

std::uint32_t hash_of(std::string_view key) {
    return HashBuckets::stored_hash(short_text_hash(key));
}

}  // namespace

bool TimestampCache::accept_and_record(std::string_view key, double now) {
    _buckets.reserve_one_more(_size);
    const std::uint32_t hash = hash_of(key);
    bool found = false;
    const std::size_t at = _find(key, hash, found);
    if (found && recent(_at(_buckets[at].ref).time, now, _policy.window)) return true;
    _record(at, found, key, hash, now);
    _prune(now, _policy.prune_above, _policy.keep_age, _policy.keep_strictly_younger);
    return false;
}

bool TimestampCache::sliding(std::string_view key, double now) {
    return _sliding(key, now, _policy.window, _policy.prune_above, _policy.keep_age, _policy.keep_strictly_younger);
}

bool TimestampCache::seen_recent(std::string_view key, double now, double window) {
    return _sliding(key, now, window, 2000, std::max(3.0, 3.0 * window), false);
}

bool TimestampCache::contains(std::string_view key) const {
    if (_size == 0) return false;
    bool found = false;
    _find(key, hash_of(key), found);
    return found;
}

bool TimestampCache::_sliding(std::string_view key, double now, double window, std::size_t prune_above, double keep_age,
                              bool strict) {
    _buckets.reserve_one_more(_size);
    const std::uint32_t hash = hash_of(key);
    bool found = false;
    const std::size_t at = _find(key, hash, found);
    const double stored = found ? _at(_buckets[at].ref).time : 0.0;
    _record(at, found, key, hash, now);
    _prune(now, prune_above, keep_age, strict);
    return recent(stored, now, window);
}

std::string_view TimestampCache::_text(std::uint64_t pos) const {
    const Recording& r = _at(pos);
    return {r.size <= INLINE_TEXT ? r.text : _long_texts[pos & _mask].data(), r.size};
}

std::size_t TimestampCache::_find(std::string_view key, std::uint32_t hash, bool& found) const {
    // A recording is read only when the hashes agree: a new key reads no recording at all.
    return _buckets.find(
        hash, [&](std::uint32_t pos) { return _text(pos) == key; }, found);
}

// _record and _prune run on every recording: inline, they save a call and its register saves.
inline void TimestampCache::_record(std::size_t at, bool found, std::string_view key, std::uint32_t hash, double now) {
    if (_tail - _head == _ring.size()) {
        // Full: drop the stale recordings when they are at least half, else grow.
        if (_stale * 2 >= _ring.size() && !_ring.empty()) {
            _rebuild(_ring.size());
        } else {
            _grow_ring();
        }
    }
    if (_tail != _head && now < _at(_tail - 1).time) _in_order = false;  // the wall clock went back
    const std::uint64_t pos = _tail++;
    Recording& r = _ring[pos & _mask];
    r.time = now;
    r.hash = hash;
    r.size = static_cast<std::uint32_t>(key.size());
    if (key.size() <= INLINE_TEXT) {
        if (!key.empty()) std::memcpy(r.text, key.data(), key.size());  // an empty view's data may be null
    } else {
        if (_long_texts.empty()) _long_texts.resize(_ring.size());
        _long_texts[pos & _mask].assign(key);  // a reused index reuses the old text's buffer
    }
    if (found) {
        ++_stale;  // the key's earlier recording
    } else {
        ++_size;
        _peak = std::max(_peak, _size);
    }
    _buckets[at] = {hash, static_cast<std::uint32_t>(pos)};
}

inline void TimestampCache::_prune(double now, std::size_t prune_above, double keep_age, bool strict) {
    if (_size <= prune_above) return;
    if (!_in_order) _rebuild(_ring.size());
    while (_head != _tail && too_old(now - _at(_head).time, keep_age, strict)) _pop_front();
}

void TimestampCache::_pop_front() {
    const std::uint32_t pos = static_cast<std::uint32_t>(_head++);
    // Positions of the recordings in the ring differ in their low 32 bits, so a bucket naming
    // this one belongs to its key, and none does when the key was recorded again since.
    bool current = false;
    const std::size_t at = _buckets.find(
        _at(pos).hash, [pos](std::uint32_t ref) { return ref == pos; }, current);
    if (current) {
        _buckets.erase_at(at);
        --_size;
    } else {
        --_stale;
    }
}

void TimestampCache::_grow_ring() {
    const std::size_t capacity = std::max(MIN_RING, 2 * _ring.size());
    std::vector<Recording> ring(capacity);
    std::vector<std::string> long_texts(_long_texts.empty() ? 0 : capacity);
    const std::size_t mask = capacity - 1;
    // Every recording keeps its position, so the buckets stay as they are.
    for (std::uint64_t pos = _head; pos != _tail; ++pos) {
        ring[pos & mask] = _at(pos);
        if (!long_texts.empty()) long_texts[pos & mask] = std::move(_long_texts[pos & _mask]);
    }
    _ring.swap(ring);
    _long_texts.swap(long_texts);
    _mask = mask;
}

void TimestampCache::_rebuild(std::size_t capacity) {
    struct Item {
        double time;
        std::uint64_t pos;
        HashBuckets::Bucket* bucket;
    };
    std::vector<Item> items;
    items.reserve(_size);
    _buckets.for_each([&](HashBuckets::Bucket& b) {
        const std::uint64_t pos = _head + static_cast<std::uint32_t>(b.ref - static_cast<std::uint32_t>(_head));
        items.push_back({_at(pos).time, pos, &b});
    });
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.time != b.time ? a.time < b.time : a.pos < b.pos; });

    std::vector<Recording> ring(capacity);
    std::vector<std::string> long_texts(_long_texts.empty() ? 0 : capacity);
    const std::size_t mask = capacity - 1;
    // New positions continue from the old ones, so they never repeat while a bucket may hold one.
    const std::uint64_t head = _tail;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::uint64_t pos = head + k;
        ring[pos & mask] = _at(items[k].pos);
        if (!long_texts.empty()) long_texts[pos & mask] = std::move(_long_texts[items[k].pos & _mask]);
        items[k].bucket->ref = static_cast<std::uint32_t>(pos);
    }
    _ring.swap(ring);
    _long_texts.swap(long_texts);
    _mask = mask;
    _head = head;
    _tail = head + items.size();
    _stale = 0;
    _in_order = true;
}

}  // namespace krv::live
