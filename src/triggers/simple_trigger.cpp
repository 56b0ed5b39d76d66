/*
 * Runs the actions mapped to one trigger type, in mapping order. A mapping only names an action;
 * the record is fetched from the state, logged, then passed to the action runner.
 */
#include "triggers/simple_trigger.h"

#include <set>

#include "state/record_types.h"
#include "triggers/gift_trigger.h"

namespace krv {

void SimpleTriggers::handle_simple_trigger(const std::string& trigger_type, const std::string& viewer_id) {
    std::set<std::string> handled;
    for (const auto& mapping : _state.get_runnable_mappings()) {
        const Mapping m = Mapping::from_json(mapping);
        if (m.trigger_type != trigger_type) continue;
        const std::string& action_id = m.action_id;
        if (action_id.empty() || _actions.is_action_deleted(action_id) || handled.count(action_id)) continue;
        auto action = _state.get_action_by_id(action_id);
        if (!action) continue;
        // Marked only once the record is found. Two mappings to the same action then log and run
        // it once per call.
        handled.insert(action_id);
        const std::string prefix = triggered_prefix(*action);
        if (trigger_type == TRIGGER_SUBSCRIBE) {
            _logs.append(EventLog::sub, prefix + " -> Abone x1");
        } else if (trigger_type == TRIGGER_SHARE) {
            _logs.append(EventLog::share, prefix + " -> Paylaş x1");
        } else {
            // A type other than subscribe and share goes to the gift log under its own name.
            _logs.append(EventLog::gift, prefix + " -> " + trigger_type);
        }
        _actions.trigger_action(*action, trigger_type, Json(1), viewer_id);
    }
}

}  // namespace krv
