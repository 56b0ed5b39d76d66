#include "live/key_time_table.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>

namespace krv::live {

namespace {

constexpr KeyTimeTable::Slot NO_SLOT = std::numeric_limits<KeyTimeTable::Slot>::max();
constexpr std::size_t MIN_SLOTS = 16;

std::uint32_t hash_of(std::string_view key) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
}

}  // namespace

KeyTimeTable::Slot KeyTimeTable::_probe(std::string_view key, std::uint32_t hash, bool& found) const {
    const std::size_t mask = _slots.size() - 1;
    Slot free = NO_SLOT;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const SlotData& s = _slots[i];
        if (s.state == State::empty) {
            found = false;
            return free != NO_SLOT ? free : static_cast<Slot>(i);
        }
        if (s.state == State::erased) {
            if (free == NO_SLOT) free = static_cast<Slot>(i);
        } else if (s.hash == hash && s.key == key) {
            found = true;
            return static_cast<Slot>(i);
        }
    }
}

KeyTimeTable::Slot KeyTimeTable::find_or_insert(std::string_view key, bool& inserted, std::vector<Slot>& moved) {
    moved.clear();
    // At most three quarters used, so a probe always meets an empty slot and stays short.
    if ((_used + 1) * 4 > _slots.size() * 3) _rehash(moved);
    const std::uint32_t hash = hash_of(key);
    bool found = false;
    const Slot slot = _probe(key, hash, found);
    inserted = !found;
    if (found) return slot;
    SlotData& s = _slots[slot];
    if (s.state == State::empty) ++_used;
    s.key.assign(key);  // an erased slot's text buffer is reused
    s.entry = {};
    s.hash = hash;
    s.state = State::full;
    ++_size;
    return slot;
}

bool KeyTimeTable::contains(std::string_view key) const {
    if (_slots.empty()) return false;
    bool found = false;
    _probe(key, hash_of(key), found);
    return found;
}

void KeyTimeTable::erase(Slot slot) {
    SlotData& s = _slots[slot];
    s.key.clear();
    s.state = State::erased;
    --_size;
}

void KeyTimeTable::_rehash(std::vector<Slot>& moved) {
    // Room for twice the keys held: a sparser table took fewer instructions but ran slower,
    // its slots spread over more of the cache.
    const std::size_t count = std::max(MIN_SLOTS, std::bit_ceil(2 * (_size + 1)));
    std::vector<SlotData> old(count);
    old.swap(_slots);
    moved.assign(old.size(), NO_SLOT);
    _used = _size;
    const std::size_t mask = count - 1;
    for (Slot from = 0; from < old.size(); ++from) {
        if (old[from].state != State::full) continue;
        std::size_t i = old[from].hash & mask;
        while (_slots[i].state != State::empty) i = (i + 1) & mask;
        _slots[i] = std::move(old[from]);
        moved[from] = static_cast<Slot>(i);
    }
}

}  // namespace krv::live
