/*
 * Merges one trigger-to-action mapping into the JSON list and makes ids for new mappings. The
 * inputs are normalised and checked first, then one pass looks for a record with the same action
 * and one with the same gift. What was found decides between a refusal, an overwrite in place and
 * an append, and the whole list is normalised last.
 */
#include "state/mapping_upsert.h"

#include <cmath>
#include <set>

#include "core/text_fold.h"
#include "state/record_types.h"

namespace krv {

namespace {

// A missing trigger counts as a gift, as in normalize_mappings(). An unknown one gives "", which
// matches nothing, since upsert_mapping() refuses an empty trigger.
std::string trigger_of(const Json& m) {
    auto it = m.find(mapping_field::TRIGGER_TYPE);
    return it == m.end() ? std::string(TRIGGER_GIFT) : normalize_trigger_type(*it);
}

}  // namespace

std::string fresh_mapping_id(const Json& mappings, const Clock& clock) {
    std::set<std::string> used;
    for (const auto& m : mappings) {
        if (m.is_object()) used.insert(Mapping::from_json(m).id);
    }
    // Whole seconds and the fraction apart: a double holds nanoseconds since 1970 only to
    // about 256 ns.
    const double now = clock.now();
    const double seconds = std::floor(now);
    // For example 1700000000.25 gives 1700000000000000000 + 250000000. A fraction that rounds up
    // to a full second simply carries over.
    long long ns = static_cast<long long>(seconds) * 1'000'000'000LL + std::llround((now - seconds) * 1e9);
    while (used.count(std::to_string(ns))) ++ns;
    return std::to_string(ns);
}

UpsertOutcome upsert_mapping(Json& mappings, const std::string& trigger_type, const std::string& action_id,
                             const std::string& gift_key, const std::string& gift_name, const Clock& clock) {
    const std::string trigger = normalize_trigger_type(trigger_type);
    const std::string action = trim(action_id);
    const bool gift = trigger == TRIGGER_GIFT;
    const std::string key = gift ? trim(gift_key) : std::string();
    if (trigger.empty() || action.empty() || (gift && key.empty())) return UpsertOutcome::invalid;
    if (!mappings.is_array()) mappings = Json::array();

    // These point into the list, so they hold only until it grows or is replaced. The append below
    // runs only when both are null.
    Json* same_action = nullptr;
    Json* same_gift = nullptr;
    for (auto& m : mappings) {
        if (!m.is_object()) continue;
        const std::string t = trigger_of(m);
        const Mapping read = Mapping::from_json(m);
        if (!same_action && t == trigger && trim(read.action_id) == action) same_action = &m;
        if (gift && !same_gift && t == TRIGGER_GIFT && trim(read.gift_key) == key) same_gift = &m;
    }
    // With gift A on action 1 and gift B on action 2, asking for gift A on action 2 finds two
    // different records, and overwriting either would leave the other clashing with it.
    if (same_action && same_gift && same_action != same_gift) return UpsertOutcome::conflict;

    const std::string name = gift ? utf8_prefix(gift_name, MAPPING_GIFT_NAME_MAX) : std::string();
    auto fill = [&](Json& m) {
        m[mapping_field::TRIGGER_TYPE] = trigger;
        m[mapping_field::GIFT_KEY] = key;
        m[mapping_field::GIFT_NAME] = name;
        m[mapping_field::ACTION_ID] = action;
    };
    UpsertOutcome outcome = UpsertOutcome::added;
    if (Json* target = same_action ? same_action : same_gift) {
        const Mapping before = Mapping::from_json(*target);
        // Has to be worked out before fill() overwrites the record. The gift name is not compared,
        // so a new name alone still reports exists.
        const bool unchanged = trim(before.action_id) == action && trim(before.gift_key) == key;
        fill(*target);
        outcome = unchanged ? UpsertOutcome::exists : UpsertOutcome::updated;
    } else {
        Json m = Json::object();
        // The id goes in first, because members keep their insertion order and fill() adds the
        // rest in the file's order.
        m[mapping_field::ID] = fresh_mapping_id(mappings, clock);
        fill(m);
        mappings.push_back(std::move(m));
    }
    mappings = normalize_mappings(mappings, clock);
    return outcome;
}

}  // namespace krv
