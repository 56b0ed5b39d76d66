#pragma once
// The gift and like parts of the program wired as the launcher wires them, on a manual clock
// and scheduler: the live handlers feed gift aggregation and like accumulation.
#include <atomic>
#include <filesystem>
#include <sstream>

#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "live/event_identity_intake.h"
#include "live/trigger_event_handlers.h"
#include "triggers/gift_aggregation.h"
#include "triggers/like_accumulator.h"
#include "triggers/live_trigger_sinks.h"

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

class CatalogueNames final : public live::GiftNameLookup {
public:
    explicit CatalogueNames(const GiftCatalogue& c) : _c(c) {}
    std::string normalize_gift_name(std::string_view name) const override { return krv::normalize_gift_name(name); }
    std::vector<std::string> names_by_norm(const std::string&) const override { return {}; }
    std::vector<std::string> entry_names() const override { return {}; }

private:
    const GiftCatalogue& _c;
};

struct Rig {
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
    ManualClock clock;
    ManualScheduler scheduler{clock};
    std::ostringstream diag;
    UiTaskQueue ui{diag};
    std::atomic<bool> closing{false};
    GiftCatalogue catalogue;
    StateStore state;
    NullLogs logs;
    NullRunner runner;
    GiftTrigger trigger{catalogue, state, logs, runner};
    GiftAggregator gifts{scheduler, ui, closing, logs, trigger};
    SimpleTriggers simple{state, logs, runner};
    LikeAccumulator likes{scheduler, ui, closing, state, logs, simple};
    LiveTriggerSinks sinks{gifts, likes, simple};
    live::EventIntake intake;
    CatalogueNames names{catalogue};
    std::atomic<long long> attempt{1};
    std::atomic<bool> listening{true};
    live::TriggerEventHandlers handlers{{state, clock, ui, logs, intake, names, sinks}, 1, attempt, listening};
};

}  // namespace krv::bench
