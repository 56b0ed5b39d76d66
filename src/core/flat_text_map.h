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

#include "core/hash_buckets.h"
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
        _buckets.for_each([&](const HashBuckets::Bucket& b) { visit(_key(b.ref), _records[b.ref].value); });
    }

private:
    using Slot = std::uint32_t;
    static constexpr Slot NO_SLOT = 0xFFFF'FFFF;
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

    static std::uint32_t _hash_of(std::string_view key) { return HashBuckets::stored_hash(short_text_hash(key)); }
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
    void _erase_at(std::size_t at);

    std::vector<Record> _records;
    std::vector<std::string> _long_texts;  // by slot, only for texts longer than INLINE_TEXT
    Slot _free = NO_SLOT;                  // the last erased slot, reused before new ones
    HashBuckets _buckets;                  // refer to slots
    std::size_t _size = 0;
};

template <class T>
std::size_t FlatTextMap<T>::_find(std::string_view key, std::uint32_t hash, bool& found) const {
    return _buckets.find(
        hash, [&](Slot slot) { return _records[slot].size == key.size() && _key(slot) == key; }, found);
}

template <class T>
typename FlatTextMap<T>::Slot FlatTextMap<T>::_find_slot(std::string_view key) const {
    if (_size == 0) return NO_SLOT;
    bool found = false;
    const std::size_t at = _find(key, _hash_of(key), found);
    return found ? _buckets[at].ref : NO_SLOT;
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
    _buckets.reserve_one_more(_size);
    const std::uint32_t hash = _hash_of(key);
    bool found = false;
    const std::size_t at = _find(key, hash, found);
    inserted = !found;
    if (found) return _buckets[at].ref;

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
    std::optional<T> value(std::move(_records[_buckets[at].ref].value));
    _erase_at(at);
    return value;
}

template <class T>
void FlatTextMap<T>::_erase_at(std::size_t at) {
    const Slot slot = _buckets[at].ref;
    _buckets.erase_at(at);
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
    _buckets.clear();
    _size = 0;
}

}  // namespace krv
