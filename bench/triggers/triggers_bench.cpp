// Gift and like handling per report (merge + timer restart), the same per live event through
// the handler (streak filter, de-duplication, scope, merge), and one counting pass over 1,000
// pending gift keys on the UI thread.
#include <benchmark/benchmark.h>

#include "support/trigger_rig.h"

namespace krv {
namespace {

using bench::Rig;

// 16,384 distinct live events from 200 viewers: the ids never repeat within the longest
// de-duplication window (30 s) when the clock moves 2 ms per event.
std::vector<live::Value> live_events(const GiftCatalogue& catalogue, bool gifts) {
    using live::Value;
    std::vector<Value> out;
    for (int i = 0; i < 16384; ++i) {
        const std::string viewer = "viewer" + std::to_string(i % 200);
        Value::Members attrs = {{"id", Value::integer(1'000'000 + i)},
                                {"user", Value::object({{"unique_id", Value::text(viewer)},
                                                        {"user_id", Value::text("7" + std::to_string(i % 200))}})}};
        if (gifts) {
            const auto& e = catalogue.gift_entries()[static_cast<std::size_t>(i % 40)];
            attrs.push_back({"gift", Value::object({{"name", Value::text(e.name)},
                                                    {"id", Value::text(e.id)},
                                                    {"type", Value::integer(2)},
                                                    {"repeat_count", Value::integer(1 + i % 3)}})});
            attrs.push_back({"repeat_end", Value::integer(1)});
        } else {
            attrs.push_back({"count", Value::integer(1 + i % 15)});
            attrs.push_back({"total", Value::integer(i)});
        }
        out.push_back(Value::object(attrs));
    }
    return out;
}

// Feeds the events through one handler, the clock moving 2 ms per event.
void feed(benchmark::State& st, Rig& rig, const std::vector<live::Value>& events,
          void (live::TriggerEventHandlers::*handler)(const live::Value&)) {
    std::size_t i = 0;
    for (auto _ : st) {
        rig.clock.advance(0.002);
        (rig.chain.handlers.*handler)(events[i++ % events.size()]);
    }
    st.SetItemsProcessed(st.iterations());
}

void BM_LiveGiftEvent(benchmark::State& st) {
    Rig rig;
    feed(st, rig, live_events(rig.catalogue, true), &live::TriggerEventHandlers::on_gift);
    st.counters["pending_keys"] = static_cast<double>(rig.chain.gifts.pending_count());  // events reached the merge
}
BENCHMARK(BM_LiveGiftEvent);

void BM_LiveLikeEvent(benchmark::State& st) {
    Rig rig;
    feed(st, rig, live_events(rig.catalogue, false), &live::TriggerEventHandlers::on_like);
    st.counters["pending_viewers"] = static_cast<double>(rig.chain.likes.pending_count());
}
BENCHMARK(BM_LiveLikeEvent);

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
        rig.chain.gifts._queue_pending_gift(r);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_GiftReportMerge);

void BM_LikeBatchMerge(benchmark::State& st) {
    Rig rig;
    long long i = 0;
    for (auto _ : st) {
        std::string v = "viewer" + std::to_string(i++ % 200);
        rig.chain.likes._queue_pending_like(v, v, 5);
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
            rig.chain.gifts._queue_pending_gift(r);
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
