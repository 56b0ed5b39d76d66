// Gift and like handling per report (merge + timer restart), and one counting pass over
// 1,000 pending gift keys on the UI thread.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "triggers/gift_aggregation.h"
#include "triggers/like_accumulator.h"

namespace krv {
namespace {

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
};

void BM_GiftReportMerge(benchmark::State& st) {
    Rig rig;
    GiftReport r;
    r.gift_name = "Rose";
    r.gift_id = 5655;
    r.event_count = 1;
    r.event_hits = 1;
    long long i = 0;
    for (auto _ : st) {
        r.viewer_id = "viewer" + std::to_string(i++ % 200);
        rig.gifts._queue_pending_gift(r);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_GiftReportMerge);

void BM_LikeBatchMerge(benchmark::State& st) {
    Rig rig;
    long long i = 0;
    for (auto _ : st) {
        std::string v = "viewer" + std::to_string(i++ % 200);
        rig.likes._queue_pending_like(v, v, 5);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_LikeBatchMerge);

void BM_CountingPass1000Keys(benchmark::State& st) {
    Rig rig;
    const auto& entries = rig.catalogue.gift_entries();
    for (auto _ : st) {
        st.PauseTiming();
        for (int k = 0; k < 1000; ++k) {
            GiftReport r;
            r.gift_name = entries[k % 40].name;
            r.viewer_id = "viewer" + std::to_string(k);
            r.event_count = 1 + k % 5;
            r.event_hits = 1;
            rig.gifts._queue_pending_gift(r);
        }
        rig.scheduler.advance(1.0);  // the timers post 1,000 countings
        st.ResumeTiming();
        while (rig.ui.drain_pass() > 0) {
        }
    }
    st.SetItemsProcessed(st.iterations() * 1000);
}
BENCHMARK(BM_CountingPass1000Keys)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace krv
