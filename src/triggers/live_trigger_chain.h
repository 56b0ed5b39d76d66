#pragma once
#include <atomic>

#include "core/clock.h"
#include "core/event_logs.h"
#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "live/event_identity_intake.h"
#include "live/trigger_event_handlers.h"
#include "state/state_store.h"
#include "triggers/action_ports.h"
#include "triggers/gift_aggregation.h"
#include "triggers/gift_catalogue.h"
#include "triggers/gift_trigger.h"
#include "triggers/like_accumulator.h"
#include "triggers/live_trigger_sinks.h"
#include "triggers/simple_trigger.h"

namespace krv {

// What the live room's gifts, likes, follows, shares and subscriptions go through: the live
// handlers of a connection attempt feed gift aggregation, like accumulation and the simple
// triggers, which run the mapped actions through the runner and write the event logs. The
// program, the tests and the benchmarks build it alike; they differ in the clock, the
// scheduler, the runner and the logs they give it.
class LiveTriggerChain {
public:
    struct Deps {
        const GiftCatalogue& catalogue;
        const StateStore& state;
        const Clock& clock;
        Scheduler& scheduler;
        UiPoster& ui;
        const std::atomic<bool>& app_closing;
        EventLogs& logs;  // UI thread only
        ActionRunner& runner;
        live::EventIntake& intake;
        const live::GiftNameLookup& gift_names;
    };

    explicit LiveTriggerChain(Deps deps);
    LiveTriggerChain(const LiveTriggerChain&) = delete;
    LiveTriggerChain& operator=(const LiveTriggerChain&) = delete;

    // The handlers of one connection attempt; cheap, so each event may build its own.
    live::TriggerEventHandlers attempt_handlers(long long attempt, const std::atomic<long long>& connect_attempt,
                                                const std::atomic<bool>& listening);
    // A new connection starts: what the last one merged and counted is forgotten.
    void reset_for_connection();
    // Quiet times still running end without counting (a stop or the program's end).
    void discard_pending();

    GiftTrigger trigger;
    GiftAggregator gifts;
    SimpleTriggers simple;
    LikeAccumulator likes;
    LiveTriggerSinks sinks;

private:
    Deps _p;
};

}  // namespace krv
