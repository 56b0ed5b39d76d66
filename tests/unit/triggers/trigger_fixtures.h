/*
 * Shared helpers for trigger tests: builders for action and mapping records, a way to load them
 * into a StateStore, and an ActionRunner that records calls instead of carrying them out. A test
 * typically fills the state, lets the code under test run against the recording runner, and
 * compares its calls with expected TriggerCall values.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/event_logs.h"
#include "state/state_store.h"
#include "support/recording_logs.h"
#include "support/temp_folder.h"
#include "triggers/action_ports.h"

namespace krv::testing {

struct TriggerCall {
    std::string action_id;
    std::string label;
    long long repeat;
    std::string viewer_id;
    bool operator==(const TriggerCall&) const = default;
};

class RecordingRunner final : public ActionRunner {
public:
    void trigger_action(const Json& action, const std::string& label, const Json& count,
                        const std::string& viewer_id) override {
        // The id and the count arrive as Json and are stored as text and as a number, so tests
        // compare plain values.
        calls.push_back({json_as_text(action["id"]), label, repeat_from_count(count), viewer_id});
    }
    bool is_action_deleted(const std::string& id) const override {
        for (const auto& d : deleted)
            if (d == id) return true;
        return false;
    }
    std::vector<TriggerCall> calls;
    std::vector<std::string> deleted;
};

inline void touch(const std::filesystem::path& p, const std::string& content = "x") {
    // The parent folder must exist: a stream that fails to open writes nothing and raises no
    // error.
    std::ofstream(p, std::ios::binary) << content;
}

inline Json action(const std::string& id, const std::string& name, bool enabled = true, const std::string& keys = "",
                   const std::string& sound = "Ses Yok", int volume = 80) {
    return make_action_record(id, name, enabled, keys, sound, volume);
}

inline Json mapping(const std::string& trigger, const std::string& action_id, const std::string& gift_key = "") {
    Json m = Json::object();
    m["trigger_type"] = trigger;
    m["gift_key"] = gift_key;
    m["gift_name"] = "";
    m["action_id"] = action_id;
    return m;
}

inline void set_state(StateStore& state, Json actions, Json mappings) {
    // Both lists are replaced in one update, so earlier records do not remain and no state with
    // just one of them changed is left between two calls.
    state.update([&](StateStore::Collections& c) {
        c.actions = std::move(actions);
        c.mappings = std::move(mappings);
    });
}

}  // namespace krv::testing
