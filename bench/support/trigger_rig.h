#pragma once
// The program's live trigger chain on a manual clock and scheduler, with the mappings of 20
// catalogue gifts.
#include <filesystem>

#include "fakes/flood/trigger_chain.h"

namespace krv::bench {

class NullLogs final : public EventLogs {
public:
    void append(EventLog, const std::string&) override {}
    void clear(EventLog) override {}
};

class NullRunner final : public ActionRunner {
public:
    void trigger_action(const Json&, const std::string&, const Json&, const std::string&) override {}
    bool is_action_deleted(const std::string&) const override { return false; }
};

// The chain with no runner and no logs behind it: what the intake itself costs.
struct Rig : flood::ManualLoop {
    Rig()
        : catalogue({std::filesystem::path(KRV_SOURCE_DIR) / "resources" / "gift_images"}),
          state(std::filesystem::temp_directory_path() / "krv-bench-unused.json", clock) {
        Json actions = Json::array();
        Json mappings = Json::array();
        for (int i = 0; i < 20; ++i) {
            const auto& e = catalogue.gift_entries()[i];
            actions.push_back(make_action_record("a" + std::to_string(i), "A", true, "", "Ses Yok", 80));
            mappings.push_back({{"trigger_type", TRIGGER_GIFT},
                                {"gift_key", e.key},
                                {"gift_name", e.display},
                                {"action_id", "a" + std::to_string(i)}});
        }
        state.update([&](StateStore::Collections& c) {
            c.actions = actions;
            c.mappings = mappings;
        });
    }
    GiftCatalogue catalogue;
    StateStore state;
    NullLogs logs;
    NullRunner runner;
    flood::TriggerChain chain{*this, catalogue, state, logs, runner};
};

}  // namespace krv::bench
