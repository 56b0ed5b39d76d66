#include "live/key_time_table.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace krv::live {

namespace {

constexpr std::size_t MIN_BUCKETS = 16;

std::uint32_t hash_of(std::string_view key) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
}

}  // namespace

const char* KeyTimeTable::_text(Slot slot) const {
    const Record& r = _records[slot];
    return r.size <= INLINE_TEXT ? r.text : _long_texts[slot].data();
}

std::size_t KeyTimeTable::_find(std::string_view key, std::uint32_t hash, bool& found) const {
    const std::size_t mask = _buckets.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Bucket& b = _buckets[i];
        if (b.slot == NO_SLOT) {
            found = false;
            return i;
        }
        if (b.hash == hash && _records[b.slot].size == key.size() &&
            std::memcmp(_text(b.slot), key.data(), key.size()) == 0) {
            found = true;
            return i;
        }
    }
}

KeyTimeTable::Slot KeyTimeTable::find_or_insert(std::string_view key, bool& inserted) {
    // At most half the buckets used, so a search for a new key (the usual case) ends soon.
    if ((_size + 1) * 2 > _buckets.size()) _grow();
    const std::uint32_t hash = hash_of(key);
    bool found = false;
    const std::size_t at = _find(key, hash, found);
    inserted = !found;
    if (found) return _buckets[at].slot;

    Slot slot;
    if (!_free.empty()) {
        slot = _free.back();
        _free.pop_back();
    } else {
        slot = static_cast<Slot>(_records.size());
        _records.emplace_back();
    }
    Record& r = _records[slot];
    r.entry = {};
    r.hash = hash;
    r.size = static_cast<std::uint32_t>(key.size());
    if (key.size() <= INLINE_TEXT) {
        std::memcpy(r.text, key.data(), key.size());
    } else {
        if (_long_texts.size() <= slot) _long_texts.resize(slot + 1);
        _long_texts[slot].assign(key);  // a reused slot reuses the old text's buffer
    }
    _buckets[at] = {hash, slot};
    ++_size;
    return slot;
}

bool KeyTimeTable::contains(std::string_view key) const {
    if (_buckets.empty()) return false;
    bool found = false;
    _find(key, hash_of(key), found);
    return found;
}

void KeyTimeTable::erase(Slot slot) {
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
    _free.push_back(slot);
    --_size;
}

void KeyTimeTable::_grow() {
    std::vector<Bucket> old(std::max(MIN_BUCKETS, 2 * _buckets.size()));
    old.swap(_buckets);
    const std::size_t mask = _buckets.size() - 1;
    for (const Bucket& b : old) {
        if (b.slot == NO_SLOT) continue;
        std::size_t i = b.hash & mask;
        while (_buckets[i].slot != NO_SLOT) i = (i + 1) & mask;
        _buckets[i] = b;
    }
}

}  // namespace krv::live
