#pragma once
#include <climits>
#include <map>
#include <string>

#include "core/event_logs.h"
#include "state/state_store.h"
#include "triggers/action_ports.h"
#include "triggers/gift_catalogue.h"

namespace krv {

// A running total of gift counts (never negative): a viewer may announce the largest count there
// is in chat, so the total stops there instead of overflowing.
inline long long add_counts(long long total, long long count) {
    return count > LLONG_MAX - total ? LLONG_MAX : total + count;
}

// Matches a counted gift to the catalogue, keeps the connection's gift and action totals and
// queues every enabled action mapped to the gift. UI thread only.
class GiftTrigger {
public:
    GiftTrigger(const GiftCatalogue& catalogue, const StateStore& state, EventLogs& logs, ActionRunner& actions);

    // gift_id empty: none given.
    void handle_gift_trigger(const std::string& gift_name, long long count, const std::string& viewer_id,
                             const std::string& gift_id);

    // A connection start begins new totals.
    void reset_for_connection();
    // Deleting an action drops its fire count.
    void forget_action(const std::string& action_id) { _action_fire_counts.erase(action_id); }

    const std::map<std::string, long long>& gift_totals_by_key() const { return _gift_totals_by_key; }
    const std::map<std::string, long long>& action_fire_counts() const { return _action_fire_counts; }

private:
    const GiftCatalogue& _catalogue;
    const StateStore& _state;
    EventLogs& _logs;
    ActionRunner& _actions;
    std::map<std::string, long long> _gift_totals_by_key;
    std::map<std::string, long long> _action_fire_counts;
};

// "Tetiklendi: {name or Aksiyon}"
std::string triggered_prefix(const Json& action);

}  // namespace krv
