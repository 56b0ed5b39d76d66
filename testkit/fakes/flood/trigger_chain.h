#pragma once
// The program's live trigger chain on a manual clock and scheduler, with the handlers of one
// connection attempt that stays open. Shared by the flood and the benchmarks.
#include <atomic>
#include <sstream>

#include "core/clock.h"
#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "fakes/gift_names.h"
#include "live/event_identity_intake.h"
#include "live/trigger_event_handlers.h"
#include "triggers/gift_catalogue.h"
#include "triggers/live_trigger_chain.h"

namespace krv::flood {

// The UI thread and its timers on simulated time.
struct ManualLoop {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    std::ostringstream diag;
    UiTaskQueue ui{diag};
    std::atomic<bool> closing{false};
};

// What the connection gives the chain: the intake, the gift names and the attempt flags.
struct OpenConnection {
    live::EventIntake intake;
    krv::testing::ListedGiftNames names;
    std::atomic<long long> attempt{1};
    std::atomic<bool> listening{true};
};

struct TriggerChain : OpenConnection, LiveTriggerChain {
    TriggerChain(ManualLoop& loop, const GiftCatalogue& catalogue, StateStore& state, EventLogs& logs,
                 ActionRunner& runner)
        : LiveTriggerChain({.catalogue = catalogue,
                            .state = state,
                            .clock = loop.clock,
                            .scheduler = loop.scheduler,
                            .ui = loop.ui,
                            .app_closing = loop.closing,
                            .logs = logs,
                            .runner = runner,
                            .intake = intake,
                            .gift_names = names}),
          handlers(attempt_handlers(1, attempt, listening)) {}

    live::TriggerEventHandlers handlers;
};

}  // namespace krv::flood
