/*
 * Turns the mapping form's inputs into changes of the stored mapping list. Each add command checks
 * its inputs, looks the action up by name and hands its id to upsert_mapping() inside a state
 * update. The outcome then decides between a message alone and a save, a panel rebuild and a
 * message, in that order and after the update has returned. Deleting skips the checks and filters
 * the list by id.
 */
#include "state/mapping_commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/text_fold.h"
#include "state/record_types.h"
#include "state/setting_keys.h"

namespace krv {

// The characters are checked before the conversion, so "12a" and a lone "+" give nothing. "+100"
// gives 100 and "-5" gives -5: refusing low values is left to the caller.
std::optional<long long> parse_like_min(const std::string& text) {
    const std::string t = trim(text);
    std::size_t start = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (start == t.size()) return std::nullopt;
    // isdigit() needs an unsigned char value; a negative char, as in UTF-8 text, would be
    // undefined behaviour.
    if (!std::all_of(t.begin() + static_cast<long>(start), t.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return std::nullopt;
    }
    // from_chars takes a minus sign but not a plus sign.
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    long long value = 0;
    auto [end, ec] = std::from_chars(first, t.data() + t.size(), value);
    // All digits by now, so what can still fail is a number outside the range of long long.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

// Looks only at whether the list has elements, not at their enabled flags. With disabled actions
// alone this passes, and the name lookup refuses later.
bool MappingCommands::_has_actions() const {
    return _p.state.read([](const StateStore::Collections& c) { return c.actions.is_array() && !c.actions.empty(); });
}

std::optional<Json> MappingCommands::_runnable_action_named(const std::string& name) const {
    for (const auto& a : _p.state.get_runnable_actions()) {
        // A missing name reads as "", so without contains() an empty selection would match an
        // action that has no name.
        if (a.contains(action_field::NAME) && Action::from_json(a).name == name) return a;
    }
    return std::nullopt;
}

// The search for an existing mapping and the write share one update(), so the list cannot change
// between them. An action without an id gives an empty action_id, which upsert_mapping() answers
// with invalid.
UpsertOutcome MappingCommands::_upsert(const std::string& trigger, const Json& action, const std::string& gift_key,
                                       const std::string& gift_name) {
    const std::string action_id = Action::id_of(action);
    const Clock& clock = _p.state.clock();
    return _p.state.update([&](StateStore::Collections& c) {
        return upsert_mapping(c.mappings, trigger, action_id, gift_key, gift_name, clock);
    });
}

void MappingCommands::add_mapping_gift(const std::map<std::string, std::string>& gift_key_map,
                                       const std::string& gift_display, const std::string& action_name) {
    if (gift_key_map.empty()) return _p.notify(MAPPING_NO_GIFTS);
    if (!_has_actions()) return _p.notify(MAPPING_NO_ACTIONS);
    auto key = gift_key_map.find(gift_display);
    if (key == gift_key_map.end()) return _p.notify(MAPPING_BAD_GIFT);
    const auto action = _runnable_action_named(action_name);
    if (!action) return _p.notify(MAPPING_BAD_ACTION);

    switch (_upsert(TRIGGER_GIFT, *action, key->second, gift_display)) {
        // Conflict and invalid leave the list as it was, so these two cases neither save nor
        // rebuild.
        case UpsertOutcome::conflict:
            return _p.show_popup(MAPPING_CONFLICT_TITLE, MAPPING_CONFLICT_TEXT);
        case UpsertOutcome::invalid:
            return _p.notify(MAPPING_ACTION_WITHOUT_ID);
        case UpsertOutcome::updated:
            _p.state.save_state();
            _p.build_mappings_panel();
            return _p.notify(MAPPING_GIFT_UPDATED);
        // Saved as well: the upsert has written the gift name again and normalised the whole list,
        // even though key and action were the same.
        case UpsertOutcome::exists:
            _p.state.save_state();
            _p.build_mappings_panel();
            return _p.notify(MAPPING_GIFT_EXISTS);
        case UpsertOutcome::added:
            break;
    }
    _p.state.save_state();
    _p.build_mappings_panel();
    _p.notify(MAPPING_GIFT_ADDED);
}

void MappingCommands::add_mapping_simple(const std::string& label, const std::string& action_name,
                                         const std::string& like_min_text) {
    if (!_has_actions()) return _p.notify(MAPPING_NO_ACTIONS);
    if (normalize_trigger_type(label) == TRIGGER_LIKE) {
        const auto like_min = parse_like_min(like_min_text);
        if (!like_min) return _p.show_popup(LIKE_MIN_TITLE, LIKE_MIN_NOT_NUMBER);
        if (*like_min < LIKE_MIN_LOWEST) return _p.show_popup(LIKE_MIN_TITLE, LIKE_MIN_TOO_LOW);
        // Stored whatever the action selection below gives.
        _p.state.set_setting(setting_key::LIKE_MIN, *like_min);
        // Saved at once, because the refusals below return without saving.
        _p.state.save_state();
    }
    const auto action = _runnable_action_named(action_name);
    if (!action) return _p.notify(MAPPING_BAD_ACTION);
    const UpsertOutcome outcome = _upsert(label, *action, {}, {});
    // A conflict needs a second match by gift key, which upsert_mapping() looks for only with the
    // gift trigger.
    if (outcome == UpsertOutcome::invalid || outcome == UpsertOutcome::conflict) {
        return _p.notify(MAPPING_ACTION_WITHOUT_ID);
    }
    _p.state.save_state();
    _p.build_mappings_panel();
    _p.notify(outcome == UpsertOutcome::exists ? label + " için bu aksiyon zaten eşleştirilmiş."
                                               : label + " eşleştirmesi eklendi.");
}

void MappingCommands::delete_mapping(const Json& mapping) {
    const std::string id = Mapping::from_json(mapping).id;
    _p.state.update([&](StateStore::Collections& c) {
        Json kept = Json::array();
        for (auto& m : c.mappings) {
            // Ids are compared as text, so a stored number 5 equals "5". Elements are moved out in
            // their order, which leaves the old list hollow until it is replaced below.
            if (Mapping::from_json(m).id != id) kept.push_back(std::move(m));
        }
        c.mappings = std::move(kept);
    });
    _p.state.save_state();
    _p.build_mappings_panel();
}

}  // namespace krv
