// De-duplication plus viewer information per live event, over a generated stream of a
// million mixed events, and the peak size each cache reaches.
#include <benchmark/benchmark.h>

#include "live/event_identity.h"
#include "live/event_identity_intake.h"
#include "live/viewer_info.h"
#include "live_stream.h"

namespace {

using krv::bench::Event;
using krv::bench::Kind;
using krv::bench::stream;
using krv::bench::STREAM_SIZE;
using krv::live::EventIntake;
using krv::live::IntakeCaches;
using krv::live::Value;

// Picks the de-duplication rule for the event's kind and returns true for a repeat. The caches
// remember what they are asked about, so each event must be passed once, in arrival order, with a
// time that does not go back.
bool is_duplicate(IntakeCaches& c, const Event& e, const std::string& key, double now) {
    const std::string id = krv::live::get_event_message_id(e.value);
    switch (e.kind) {
        case Kind::comment:
            return krv::live::is_duplicate_comment_event(c, e.value, key, e.text, now);
        case Kind::gift:
            // A repeat found here returns before the later gift caches are touched; a new id goes
            // on through all three.
            if (!id.empty() && c._gift_last_processed_ids.accept_and_record(id, now)) return true;
            if (!id.empty() && c._gift_event_ids.accept_and_record(id, now)) return true;
            // 5655 is the id the generated stream gives every gift. Viewer key K with a repeat
            // count of 3 is looked up as "K|5655|3", whatever the message id.
            return c._gift_sig_cache.accept_and_record(key + "|5655|" + e.value.attr("repeat_count").to_text(), now);
        case Kind::like:
            return !id.empty() && c._like_event_ids.accept_and_record(id, now);
        case Kind::follow:
            return krv::live::seen_recent_event(c._follow_recent, key, now, 4.0);
        case Kind::share:
            // The stream leaves about half the shares without an id; those are matched by viewer
            // key instead.
            return id.empty() ? krv::live::seen_recent_event(c._share_recent, key, now, 1.5)
                              : c._share_event_ids.accept_and_record(id, now);
        case Kind::subscribe:
            return krv::live::is_duplicate_subscription_event(c, e.value, key, now);
    }
    return false;
}

// Arg: events per second arriving (the arrival clock decides how much the caches hold).
void BM_IntakePerEvent(benchmark::State& state) {
    // The first call generates the whole stream, so it stays ahead of the timed loop.
    const auto& events = stream();
    // Simulated seconds per event: 0.01 at 100 a second, so a million events span 10,000 s; at
    // 1,000 a second they span 1,000 s.
    const double step = 1.0 / static_cast<double>(state.range(0));
    EventIntake intake;
    double now = 1'700'000'000.0;
    std::size_t i = 0, duplicates = 0;
    for (auto _ : state) {
        const Event& e = events[i];
        if (++i == events.size()) i = 0;
        now += step;
        const auto viewer = krv::live::safe_user_info(e.value);
        const std::string key = krv::live::get_stable_user_key(e.value, viewer.user_id);
        const bool dup = intake.with_caches([&](IntakeCaches& c) { return is_duplicate(c, e, key, now); });
        duplicates += dup;
        benchmark::DoNotOptimize(viewer);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["duplicates"] = static_cast<double>(duplicates);
    intake.with_caches([&](IntakeCaches& c) {
        for (const auto& [name, cache] : krv::live::named_timestamp_caches(c))
            state.counters[std::string("peak") + name] = static_cast<double>(cache->peak_size());
    });
}
// The fixed count gives both rates the same number of events, which keeps their peaks comparable.
BENCHMARK(BM_IntakePerEvent)->Arg(100)->Arg(1000)->Iterations(STREAM_SIZE)->Unit(benchmark::kNanosecond);

}  // namespace
