#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv::live {

// Texts and when each was last recorded, in one flat open-addressed table. The de-duplication
// caches record every live event: this keeps each key's text in its slot (no node per key) and
// lets a key be forgotten by its slot number, without hashing it again.
class KeyTimeTable {
public:
    struct Entry {
        double time = 0.0;
        std::uint64_t seq = 0;
    };
    using Slot = std::uint32_t;

    // The key's slot; a new key gets one with a zero entry and sets `inserted`. Making room
    // may move every key: then `moved` maps each old slot to its new one (and is left empty
    // otherwise).
    Slot find_or_insert(std::string_view key, bool& inserted, std::vector<Slot>& moved);
    bool contains(std::string_view key) const;
    void erase(Slot slot);

    Entry& entry(Slot slot) { return _slots[slot].entry; }
    const Entry& entry(Slot slot) const { return _slots[slot].entry; }
    std::size_t size() const { return _size; }

    template <class Visit>
    void for_each(Visit visit) const {
        for (Slot s = 0; s < _slots.size(); ++s) {
            if (_slots[s].state == State::full) visit(s, _slots[s].entry);
        }
    }

private:
    enum class State : std::uint8_t { empty, full, erased };
    struct SlotData {
        std::string key;
        Entry entry;
        std::uint32_t hash = 0;  // enough of it to pass over most other keys without comparing
        State state = State::empty;
    };

    // The slot holding key, or the slot where it would go (an erased one met first, else the
    // empty one that ends the run); `found` tells which.
    Slot _probe(std::string_view key, std::uint32_t hash, bool& found) const;
    void _rehash(std::vector<Slot>& moved);

    std::vector<SlotData> _slots;
    std::size_t _size = 0;  // full slots
    std::size_t _used = 0;  // full and erased slots: what lengthens a probe
};

}  // namespace krv::live
