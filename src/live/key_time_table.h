#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv::live {

// Texts and when each was last recorded. The de-duplication caches record every live event and
// forget about as many keys as they learn, so: a key keeps its slot until it is erased (growing
// the table moves no key), short texts live in the slot itself (no allocation per key), and the
// index is a small open-addressed array that erasing leaves without tombstones.
class KeyTimeTable {
public:
    struct Entry {
        double time = 0.0;
        std::uint64_t seq = 0;
    };
    using Slot = std::uint32_t;

    // The key's slot; a new key gets one with a zero entry and sets `inserted`.
    Slot find_or_insert(std::string_view key, bool& inserted);
    bool contains(std::string_view key) const;
    void erase(Slot slot);

    Entry& entry(Slot slot) { return _records[slot].entry; }
    const Entry& entry(Slot slot) const { return _records[slot].entry; }
    std::size_t size() const { return _size; }

    template <class Visit>
    void for_each(Visit visit) const {
        for (const Bucket& b : _buckets) {
            if (b.slot != NO_SLOT) visit(b.slot, _records[b.slot].entry);
        }
    }

private:
    static constexpr Slot NO_SLOT = 0xFFFF'FFFF;
    // Live event keys are mostly 5 to 30 bytes; this makes a record one 64-byte line.
    static constexpr std::size_t INLINE_TEXT = 40;

    struct Record {
        Entry entry;
        std::uint32_t hash = 0;       // once erased: the slot erased before it, or NO_SLOT
        std::uint32_t size = 0;       // of the key text
        char text[INLINE_TEXT] = {};  // the text if it fits, else it is in _long_texts
    };
    struct Bucket {
        std::uint32_t hash = 0;  // passes over most other keys without reading their records
        Slot slot = NO_SLOT;     // NO_SLOT: empty
    };

    const char* _text(Slot slot) const;
    // The bucket holding key, or the empty one where it would go; `found` tells which.
    std::size_t _find(std::string_view key, std::uint32_t hash, bool& found) const;
    void _grow();

    std::vector<Record> _records;
    std::vector<std::string> _long_texts;  // by slot, only for texts longer than INLINE_TEXT
    Slot _free = NO_SLOT;                  // the last erased slot, reused before new ones
    std::vector<Bucket> _buckets;          // a power of two, at most half of them used
    std::size_t _size = 0;
};

// Inline: the caches erase about once per recording, and the call cost as much as the work.
inline void KeyTimeTable::erase(Slot slot) {
    const std::size_t mask = _buckets.size() - 1;
    std::size_t hole = _records[slot].hash & mask;
    while (_buckets[hole].slot != slot) hole = (hole + 1) & mask;
    // Shift later buckets of the run back into the hole, each as far as its home bucket allows,
    // so no search has to pass over erased buckets.
    for (std::size_t i = (hole + 1) & mask; _buckets[i].slot != NO_SLOT; i = (i + 1) & mask) {
        const std::size_t home = _buckets[i].hash & mask;
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            _buckets[hole] = _buckets[i];
            hole = i;
        }
    }
    _buckets[hole] = {};
    _records[slot].hash = _free;
    _free = slot;
    --_size;
}

}  // namespace krv::live
