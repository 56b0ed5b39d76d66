#include "live/key_time_table.h"

#include <algorithm>
#include <cstring>

namespace krv::live {

namespace {

constexpr std::size_t MIN_BUCKETS = 16;

std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t load32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The high and low halves of the full product, folded: every input bit reaches the low bits
// the index uses.
std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 m = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(m) ^ static_cast<std::uint64_t>(m >> 64);
}

constexpr std::uint64_t K0 = 0x9E37'79B9'7F4A'7C15;
constexpr std::uint64_t K1 = 0xC2B2'AE3D'27D4'EB4F;
constexpr std::uint64_t K2 = 0x1656'67B1'9E37'79F9;

// Keys are short, so this reads them a word at a time instead of the general byte hash's
// longer setup: 16-byte blocks, then the last 1 to 16 bytes as two words that may overlap.
inline std::uint32_t hash_of(std::string_view key) {
    const char* p = key.data();
    std::size_t n = key.size();
    std::uint64_t h = K0 ^ n;
    for (; n > 16; p += 16, n -= 16) h = fold(load64(p) ^ K1, load64(p + 8) ^ h);
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (n >= 8) {
        a = load64(p);
        b = load64(p + n - 8);
    } else if (n >= 4) {
        a = load32(p);
        b = load32(p + n - 4);
    } else if (n > 0) {
        const auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
        a = byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1);
    }
    h = fold(a ^ K1, b ^ h ^ K2);
    return static_cast<std::uint32_t>(h ^ h >> 32);
}

}  // namespace

const char* KeyTimeTable::_text(Slot slot) const {
    const Record& r = _records[slot];
    return r.size <= INLINE_TEXT ? r.text : _long_texts[slot].data();
}

inline std::size_t KeyTimeTable::_find(std::string_view key, std::uint32_t hash, bool& found) const {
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
    if (_free != NO_SLOT) {
        slot = _free;
        _free = _records[slot].hash;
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
