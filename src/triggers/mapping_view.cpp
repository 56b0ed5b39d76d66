/*
 * Supplies the mappings panel with its texts and lookups. A chosen display text leads to a key
 * through the map from build_gift_key_map, and the key leads to an entry through the catalogue, so
 * both should be made from the same entries. List rows are built from the stored records, with
 * fallback texts for gifts and actions that cannot be found. The functions keep no state of their
 * own.
 */
#include "triggers/mapping_view.h"

#include <algorithm>

#include "core/event_logs.h"
#include "state/record_types.h"

namespace krv {

const char* mapping_form_trigger(MappingForm form) {
    switch (form) {
        case MappingForm::gift:
            return TRIGGER_GIFT;
        case MappingForm::like:
            return TRIGGER_LIKE;
        case MappingForm::follow:
            return TRIGGER_FOLLOW;
        case MappingForm::sub:
            return TRIGGER_SUBSCRIBE;
        case MappingForm::share:
            // Leaves the switch for the return below it, which also covers a value outside the
            // enum.
            break;
    }
    return TRIGGER_SHARE;
}

std::map<std::string, std::string> build_gift_key_map(const std::vector<GiftEntry>& entries) {
    std::map<std::string, std::string> map;
    for (const auto& e : entries) map[e.display] = e.key;
    return map;
}

std::string initial_gift_choice(const std::vector<GiftEntry>& entries) {
    // An empty catalogue gives an empty key map as well, so this placeholder selects no entry.
    return entries.empty() ? std::string(NO_GIFTS_CHOICE) : entries.front().display;
}

// The result points into the catalogue's own map, so it must not outlive the catalogue.
const GiftEntry* selected_gift_entry(const GiftCatalogue& catalogue,
                                     const std::map<std::string, std::string>& gift_key_map,
                                     const std::string& display) {
    auto key = gift_key_map.find(display);
    if (key == gift_key_map.end()) return nullptr;
    auto entry = catalogue.gift_entries_by_key().find(key->second);
    return entry == catalogue.gift_entries_by_key().end() ? nullptr : &entry->second;
}

void ensure_action_choices(std::array<std::string, 5>& choices, const std::vector<std::string>& offered) {
    // With nothing offered, every choice becomes empty.
    const std::string fallback = offered.empty() ? std::string() : offered.front();
    for (auto& c : choices) {
        if (std::find(offered.begin(), offered.end(), c) == offered.end()) c = fallback;
    }
}

namespace {

// The first record with the mapping's id decides the text. An action that is missing reads
// "Aksiyon", just like one without a name.
std::string action_text(const Json& mapping, const Json& actions) {
    const std::string id = Mapping::from_json(mapping).action_id;
    if (!actions.is_array()) return "Aksiyon";
    for (const auto& a : actions) {
        // A record without an id is bound by no mapping.
        if (!a.is_object() || !a.contains(action_field::ID)) continue;
        const Action action = Action::from_json(a);
        if (action.id != id) continue;
        std::string name = action.name;
        if (name.empty()) name = "Aksiyon";
        // Added after the name fallback, so a nameless disabled action is marked too.
        if (!action.enabled) name += DISABLED_SUFFIX;
        return name;
    }
    return "Aksiyon";
}

}  // namespace

MappingRowText mapping_row_text(const Json& mapping, const Json& actions, const GiftCatalogue& catalogue) {
    MappingRowText row;
    const Mapping m = Mapping::from_json(mapping);
    // A record without a trigger type is a gift's (older files).
    const std::string trigger = mapping.contains(mapping_field::TRIGGER_TYPE) ? m.trigger_type : TRIGGER_GIFT;
    std::string left;
    if (trigger == TRIGGER_GIFT) {
        const auto& by_key = catalogue.gift_entries_by_key();
        auto entry = by_key.find(m.gift_key);
        // The catalogue's current text wins over the name stored in the mapping. The stored name
        // serves only when the key is unknown, and image_file then stays empty.
        if (entry != by_key.end()) {
            left = entry->second.display;
            row.image_file = entry->second.img;
        } else {
            // A blank stored name reads as no name at all.
            left = m.gift_name;
            if (left.empty()) left = "Bilinmeyen";
        }
    } else {
        left = trigger;
    }
    // Each side is shortened on its own, so a long gift name cannot push the action out of the
    // row.
    row.text =
        ellipsize(left, MAPPING_ROW_TEXT_MAX) + " -> " + ellipsize(action_text(mapping, actions), MAPPING_ROW_TEXT_MAX);
    return row;
}

}  // namespace krv
