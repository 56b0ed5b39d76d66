#pragma once
#include <string>

#include "core/event_logs.h"
#include "state/state_store.h"
#include "triggers/action_ports.h"

namespace krv {

// Follow, share, subscribe and the like threshold: every action mapped to the trigger type
// runs once. UI thread only.
class SimpleTriggers {
public:
    SimpleTriggers(const StateStore& state, EventLogs& logs, ActionRunner& actions)
        : _state(state), _logs(logs), _actions(actions) {}

    void handle_simple_trigger(const std::string& trigger_type, const std::string& viewer_id);

private:
    const StateStore& _state;
    EventLogs& _logs;
    ActionRunner& _actions;
};

}  // namespace krv
