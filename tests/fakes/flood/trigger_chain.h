#pragma once
// The program's live trigger chain wired as the launcher wires it, on a manual clock and
// scheduler: the live handlers feed gift aggregation and like accumulation, which run the
// triggers into the given action runner and logs. Shared by the flood and the benchmarks.
#include <atomic>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "live/event_identity_intake.h"
#include "live/trigger_event_handlers.h"
#include "triggers/gift_aggregation.h"
#include "triggers/gift_catalogue.h"
#include "triggers/gift_trigger.h"
#include "triggers/like_accumulator.h"
#include "triggers/live_trigger_sinks.h"
#include "triggers/simple_trigger.h"

namespace krv::flood {

// The UI thread and its timers on simulated time.
struct ManualLoop {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    std::ostringstream diag;
    UiTaskQueue ui{diag};
    std::atomic<bool> closing{false};
};

class PlainGiftNames final : public live::GiftNameLookup {
public:
    std::string normalize_gift_name(std::string_view name) const override { return krv::normalize_gift_name(name); }
    std::vector<std::string> names_by_norm(const std::string&) const override { return {}; }
    std::vector<std::string> entry_names() const override { return {}; }
};

struct TriggerChain {
    TriggerChain(ManualLoop& loop, const GiftCatalogue& catalogue, StateStore& state, EventLogs& logs,
                 ActionRunner& runner)
        : trigger(catalogue, state, logs, runner),
          gifts(loop.scheduler, loop.ui, loop.closing, logs, trigger),
          simple(state, logs, runner),
          likes(loop.scheduler, loop.ui, loop.closing, state, logs, simple),
          sinks(gifts, likes, simple),
          handlers({state, loop.clock, loop.ui, logs, intake, names, sinks}, 1, attempt, listening) {}

    GiftTrigger trigger;
    GiftAggregator gifts;
    SimpleTriggers simple;
    LikeAccumulator likes;
    LiveTriggerSinks sinks;
    live::EventIntake intake;
    PlainGiftNames names;
    std::atomic<long long> attempt{1};
    std::atomic<bool> listening{true};
    live::TriggerEventHandlers handlers;
};

}  // namespace krv::flood
