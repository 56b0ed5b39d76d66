#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/short_text_hash.h"

namespace krv {

// Values keyed by text, for tables that every live event looks up among thousands of keys.
// A node-based map costs a cache miss for each of bucket, node and key text; here a lookup of a
// present key reads one bucket line and one record line: buckets are (hash, record) pairs, so a
// search passes over other keys without reading their records, and a short key's text lives in
// its record. Erasing leaves no tombstones and moves no other record.
//
// A pointer to a value stays good until the next insert (which may grow the records).
template <class T>
class FlatTextMap {
public:
    // The key's value and whether it is new; a new key's value is default-made.
    std::pair<T*, bool> try_emplace(std::string_view key);
    T* find(std::string_view key);
    const T* find(std::string_view key) const;
    // False when the key was not there.
    bool erase(std::string_view key);
    // The key's value, taken out as the key is erased, in one look-up (nothing when absent).
    std::optional<T> extract(std::string_view key);
    void clear();

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }

    // visit(key, value) for every key, in no particular order.
    template <class Visit>
    void for_each(Visit visit) const {
        for (const Bucket& b : _buckets) {
            if (b.slot != NO_SLOT) visit(_key(b.slot), _records[b.slot].value);
        }
    }

private:
    using Slot = std::uint32_t;
    static constexpr Slot NO_SLOT = 0xFFFF'FFFF;
    static constexpr std::size_t MIN_BUCKETS = 16;
    // Live event keys are mostly 5 to 30 bytes. A small value gets what is left of a 64-byte
    // record (so the record is one cache line), as long as that is at least 24 bytes.
    static constexpr std::size_t RECORD_HEAD = 2 * sizeof(std::uint32_t);
    static constexpr std::size_t INLINE_TEXT =
        RECORD_HEAD + 24 + sizeof(T) <= 64 && alignof(T) <= 8 ? 64 - RECORD_HEAD - sizeof(T) : 40;

    struct PlainRecord {
        std::uint32_t hash;
        std::uint32_t size;
        char text[INLINE_TEXT];
        T value;
    };
    // A record that fits a cache line is kept within one.
    static constexpr std::size_t RECORD_ALIGN = sizeof(PlainRecord) <= 64 ? 64 : alignof(PlainRecord);

    struct alignas(RECORD_ALIGN) Record {
        std::uint32_t hash = 0;       // once erased: the slot erased before it, or NO_SLOT
        std::uint32_t size = 0;       // of the key text
        char text[INLINE_TEXT] = {};  // the text if it fits, else it is in _long_texts
        T value{};
    };
    struct Bucket {
        std::uint32_t hash = 0;
        Slot slot = NO_SLOT;  // NO_SLOT: empty
    };

    static std::uint32_t _hash_of(std::string_view key) { return short_text_hash(key); }
    std::string_view _key(Slot slot) const {
        const Record& r = _records[slot];
        return {r.size <= INLINE_TEXT ? r.text : _long_texts[slot].data(), r.size};
    }
    // The bucket holding key, or the empty one where it would go; `found` tells which.
    std::size_t _find(std::string_view key, std::uint32_t hash, bool& found) const;
    Slot _find_slot(std::string_view key) const;
    // The key's slot; a new key gets one with a default-made value and sets `inserted`.
    Slot _find_or_insert(std::string_view key, bool& inserted);
    // Empties the bucket and frees its record.
    void _erase_at(std::size_t hole);
    void _grow();

    std::vector<Record> _records;
    std::vector<std::string> _long_texts;  // by slot, only for texts longer than INLINE_TEXT
    Slot _free = NO_SLOT;                  // the last erased slot, reused before new ones
    std::vector<Bucket> _buckets;          // a power of two, at most half of them used
    std::size_t _size = 0;
};

template <class T>
std::size_t FlatTextMap<T>::_find(std::string_view key, std::uint32_t hash, bool& found) const {
    const std::size_t mask = _buckets.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Bucket& b = _buckets[i];
        if (b.slot == NO_SLOT) {
            found = false;
            return i;
        }
        if (b.hash == hash && _records[b.slot].size == key.size() && _key(b.slot) == key) {
            found = true;
            return i;
        }
    }
}

template <class T>
typename FlatTextMap<T>::Slot FlatTextMap<T>::_find_slot(std::string_view key) const {
    if (_size == 0) return NO_SLOT;
    bool found = false;
    const std::size_t at = _find(key, _hash_of(key), found);
    return found ? _buckets[at].slot : NO_SLOT;
}

template <class T>
std::pair<T*, bool> FlatTextMap<T>::try_emplace(std::string_view key) {
    bool inserted = false;
    const Slot slot = _find_or_insert(key, inserted);
    return {&_records[slot].value, inserted};
}

template <class T>
typename FlatTextMap<T>::Slot FlatTextMap<T>::_find_or_insert(std::string_view key, bool& inserted) {
    // At most half the buckets used, so a search for a missing key ends soon.
    if ((_size + 1) * 2 > _buckets.size()) _grow();
    const std::uint32_t hash = _hash_of(key);
    bool found = false;
    const std::size_t at = _find(key, hash, found);
    inserted = !found;
    if (found) return _buckets[at].slot;

    Slot slot;
    if (_free != NO_SLOT) {
        slot = _free;
        _free = _records[slot].hash;
    } else {
        slot = static_cast<Slot>(_records.size());
        _records.emplace_back();
    }
    Record& r = _records[slot];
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

template <class T>
T* FlatTextMap<T>::find(std::string_view key) {
    const Slot slot = _find_slot(key);
    return slot == NO_SLOT ? nullptr : &_records[slot].value;
}

template <class T>
const T* FlatTextMap<T>::find(std::string_view key) const {
    const Slot slot = _find_slot(key);
    return slot == NO_SLOT ? nullptr : &_records[slot].value;
}

template <class T>
bool FlatTextMap<T>::erase(std::string_view key) {
    if (_size == 0) return false;
    bool found = false;
    const std::size_t at = _find(key, _hash_of(key), found);
    if (!found) return false;
    _erase_at(at);
    return true;
}

template <class T>
std::optional<T> FlatTextMap<T>::extract(std::string_view key) {
    if (_size == 0) return std::nullopt;
    bool found = false;
    const std::size_t at = _find(key, _hash_of(key), found);
    if (!found) return std::nullopt;
    std::optional<T> value(std::move(_records[_buckets[at].slot].value));
    _erase_at(at);
    return value;
}

template <class T>
void FlatTextMap<T>::_erase_at(std::size_t hole) {
    const Slot slot = _buckets[hole].slot;
    const std::size_t mask = _buckets.size() - 1;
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
    Record& r = _records[slot];
    r.value = T{};  // what the value held goes now, and a reused slot starts default-made
    r.hash = _free;
    _free = slot;
    --_size;
}

template <class T>
void FlatTextMap<T>::clear() {
    _records.clear();
    _long_texts.clear();
    _free = NO_SLOT;
    _buckets.assign(_buckets.size(), Bucket{});
    _size = 0;
}

template <class T>
void FlatTextMap<T>::_grow() {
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

}  // namespace krv
