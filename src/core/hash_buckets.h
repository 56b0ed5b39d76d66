#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace krv {

// The bucket side of an open-addressed table of text keys: (hash, reference) pairs probed
// linearly, at most half of them used, so a search for a missing key ends soon. The caller
// keeps the keys and says what a reference names. Erasing shifts the rest of a run back, so no
// search passes over erased buckets.
class HashBuckets {
public:
    struct Bucket {
        std::uint32_t hash = 0;  // 0: empty (a stored hash always has its top bit set)
        std::uint32_t ref = 0;
    };

    // A key's hash as stored: never 0.
    static std::uint32_t stored_hash(std::uint32_t hash) { return hash | 0x8000'0000; }

    // Grows, when needed, so that one more key than `size` keeps at most half the buckets used.
    void reserve_one_more(std::size_t size) {
        if ((size + 1) * 2 <= _buckets.size()) return;
        std::vector<Bucket> old(std::max(MIN_BUCKETS, 2 * _buckets.size()));
        old.swap(_buckets);
        const std::size_t mask = _buckets.size() - 1;
        for (const Bucket& b : old) {
            if (b.hash == 0) continue;
            std::size_t i = b.hash & mask;
            while (_buckets[i].hash != 0) i = (i + 1) & mask;
            _buckets[i] = b;
        }
    }

    // The bucket of the stored hash whose reference `same(ref)` accepts, or the empty one where
    // it would go; `found` tells which. Only a bucket with the same hash is shown to `same`.
    template <class Same>
    std::size_t find(std::uint32_t hash, Same same, bool& found) const {
        const std::size_t mask = _buckets.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Bucket& b = _buckets[i];
            if (b.hash == 0) {
                found = false;
                return i;
            }
            if (b.hash == hash && same(b.ref)) {
                found = true;
                return i;
            }
        }
    }

    Bucket& operator[](std::size_t at) { return _buckets[at]; }
    const Bucket& operator[](std::size_t at) const { return _buckets[at]; }
    bool empty() const { return _buckets.empty(); }

    void erase_at(std::size_t hole) {
        const std::size_t mask = _buckets.size() - 1;
        // Each later bucket of the run moves back into the hole as far as its home allows.
        for (std::size_t i = (hole + 1) & mask; _buckets[i].hash != 0; i = (i + 1) & mask) {
            const std::size_t home = _buckets[i].hash & mask;
            if (((i - home) & mask) >= ((i - hole) & mask)) {
                _buckets[hole] = _buckets[i];
                hole = i;
            }
        }
        _buckets[hole] = {};
    }

    // Empties every bucket, keeping their number.
    void clear() { _buckets.assign(_buckets.size(), Bucket{}); }

    // visit(bucket) for every used bucket; the reference may be changed, the hash not.
    template <class Visit>
    void for_each(Visit visit) {
        for (Bucket& b : _buckets) {
            if (b.hash != 0) visit(b);
        }
    }
    template <class Visit>
    void for_each(Visit visit) const {
        for (const Bucket& b : _buckets) {
            if (b.hash != 0) visit(b);
        }
    }

private:
    static constexpr std::size_t MIN_BUCKETS = 16;
    std::vector<Bucket> _buckets;  // a power of two
};

}  // namespace krv
