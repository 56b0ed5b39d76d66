/*
 * Turns one counted gift into actions. The gift is resolved to catalogue keys, by id first and by
 * name otherwise, and its count is added to each key's total. Gift mappings on those keys then
 * lead to the actions to trigger. Both kinds of total run on across calls until
 * reset_for_connection clears them.
 */
#include "triggers/gift_trigger.h"

#include <set>
#include <vector>

#include "core/text_fold.h"
#include "state/record_types.h"

namespace krv {

std::string triggered_prefix(const Json& action) {
    const std::string name = Action::from_json(action).name;
    return "Tetiklendi: " + (name.empty() ? std::string("Aksiyon") : name);
}

GiftTrigger::GiftTrigger(const GiftCatalogue& catalogue, const StateStore& state, EventLogs& logs,
                         ActionRunner& actions)
    : _catalogue(catalogue), _state(state), _logs(logs), _actions(actions) {}

void GiftTrigger::reset_for_connection() {
    _gift_totals_by_key.clear();
    _action_fire_counts.clear();
}

void GiftTrigger::handle_gift_trigger(const std::string& gift_name, long long count, const std::string& viewer_id,
                                      const std::string& gift_id) {
    std::vector<const GiftEntry*> candidates;
    const std::string wanted_id = trim(gift_id);
    if (!wanted_id.empty()) {
        for (const auto& e : _catalogue.gift_entries()) {
            if (trim(e.id) == wanted_id) candidates.push_back(&e);
        }
    }
    // The name is tried only when no entry has the id, so an id match wins even if the name
    // differs.
    if (candidates.empty()) {
        for (const auto& e : _catalogue.entries_for_name(gift_name)) candidates.push_back(&e);
    }
    // Being a set, it lets entries that share a key add the count to that key's total once.
    std::set<std::string> target_keys;
    for (const auto* e : candidates) {
        if (!e->key.empty()) target_keys.insert(e->key);
    }
    if (target_keys.empty()) {
        _logs.append(EventLog::gift, "Eslesme yok: " + gift_name + " (id:" + gift_id + ")");
        return;
    }
    // These totals grow even when no mapping uses the key.
    for (const auto& key : target_keys) {
        long long& total = _gift_totals_by_key[key];
        total = add_counts(total, count);
    }

    std::set<std::string> handled;
    for (const auto& mapping : _state.get_runnable_mappings()) {
        const Mapping m = Mapping::from_json(mapping);
        if (m.trigger_type != TRIGGER_GIFT) continue;
        if (!target_keys.count(m.gift_key)) continue;
        const std::string& action_id = m.action_id;
        auto action = _state.get_action_by_id(action_id);
        if (!action || handled.count(action_id)) continue;
        // Several mappings may lead to the same action, for instance when two entries share the
        // gift's name. The first one met fires it and the rest are skipped, so a gift of 5 raises
        // the fire count by 5, not 10.
        handled.insert(action_id);
        long long& action_total = _action_fire_counts[action_id];
        action_total = add_counts(action_total, count);
        _logs.append(EventLog::gift, triggered_prefix(*action) + " -> " + gift_name + " x" + std::to_string(count) +
                                         " | Toplam:" + std::to_string(_gift_totals_by_key[m.gift_key]) +
                                         " | Aksiyon:" + std::to_string(action_total) + " (+" + std::to_string(count) +
                                         ")");
        _actions.trigger_action(*action, gift_name, Json(count), viewer_id);
    }
}

}  // namespace krv
