// Live intake per event through the program's own handlers, given the decoded value: identity
// and de-duplication, viewer information, scopes, and the gift and like merges; comments up to
// the chat-reading decision (a reader that reads nothing, as with chat reading off). Beside it,
// the relay's decode of the same events from their frames.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "live/comment_handler.h"
#include "live/relay_client.h"
#include "live/value_json.h"
#include "live_stream.h"
#include "support/trigger_rig.h"

namespace krv {
namespace {

using bench::Event;
using bench::Kind;

// The UI thread is not part of the intake: posted tasks are built, then dropped.
class DroppingPoster final : public UiPoster {
public:
    void post_ui(std::function<void()> task) override { benchmark::DoNotOptimize(task); }
};

class SilentReader final : public live::CommentReader {
public:
    live::ChatReadingDecision evaluate(const std::string&, const std::string&, const live::Value&,
                                       const live::RoleFlags&, double, const std::string&) override {
        return {};
    }
    double tts_enabled_at() const override { return 0.0; }
    void speak(const std::string&, double, int) override {}
};

class NoChatGifts final : public live::ChatGiftReports {
public:
    void queue_chat_gift(const std::string&, const std::string&, long long, double) override {}
};

struct Intake {
    void handle(const Event& e) {
        switch (e.kind) {
            case Kind::comment:
                return comments.on_comment(e.value);
            case Kind::gift:
                return handlers.on_gift(e.value);
            case Kind::like:
                return handlers.on_like(e.value);
            case Kind::follow:
                return handlers.on_follow(e.value);
            case Kind::share:
                return handlers.on_share(e.value);
            case Kind::subscribe:
                return handlers.on_subscribe(e.value);
        }
    }

    bench::Rig rig;
    DroppingPoster poster;
    SilentReader reader;
    NoChatGifts chat_gifts;
    live::TriggerEventHandlers handlers{
        {rig.state, rig.clock, poster, rig.logs, rig.chain.intake, rig.chain.names, rig.chain.sinks},
        1,
        rig.chain.attempt,
        rig.chain.listening};
    live::CommentHandler comments{
        {rig.state, rig.clock, poster, rig.logs, rig.chain.intake, rig.chain.names, chat_gifts, reader},
        1,
        rig.chain.attempt,
        rig.chain.listening};
};

// Runs the stream through the handlers; Arg: events per second arriving (the clock moves that
// much per event).
// - `fresh`: as the program meets the stream. Each event's value is made just before it is
//   handled, as the relay's decode hands it over: blocks of 256 are made with the clock stopped
//   (the stop itself, about 6 ns an event, stays in the figure); a block fits the core's own
//   cache. Between blocks, also with the clock stopped, the UI thread's part runs: the gift and
//   like waits that are over post their reports, which are counted, so the pending tables hold
//   what the last seconds brought, as in the program. Otherwise the values were all made before
//   the run and are read from far out of the caches, and no wait ever ends, so every viewer's
//   gifts and likes stay pending: neither happens in the program.
// - `warm_up`: events handled before the clock starts. From empty, the figure includes the de-
//   duplication caches growing to their working size (the first 90 to 180 s of a connection),
//   whose fresh memory costs page faults.
void run_stream(benchmark::State& state, bool fresh, std::size_t warm_up) {
    constexpr std::size_t BLOCK = 256;
    const double step = 1.0 / static_cast<double>(state.range(0));
    Intake intake;
    const auto ui_thread_part = [&intake] {
        intake.rig.scheduler.advance(0.0);  // the timers now due, on the manual clock
        while (intake.rig.ui.drain_pass() > 0) {
        }
    };
    if (fresh) {
        bench::StreamGenerator generator;
        for (std::size_t k = 0; k < warm_up; ++k) {
            intake.rig.clock.advance(step);
            intake.handle(generator.next());
            if (k % BLOCK == BLOCK - 1) ui_thread_part();
        }
        std::vector<Event> block;
        block.reserve(BLOCK);
        std::size_t in_block = 0;
        for (auto _ : state) {
            if (in_block == block.size()) {
                state.PauseTiming();
                ui_thread_part();
                block.clear();
                for (std::size_t k = 0; k < BLOCK; ++k) block.push_back(generator.next());
                in_block = 0;
                state.ResumeTiming();
            }
            intake.rig.clock.advance(step);
            intake.handle(block[in_block++]);
        }
    } else {
        const auto& events = bench::stream();
        std::size_t next = 0;
        for (std::size_t k = 0; k < warm_up; ++k) {
            intake.rig.clock.advance(step);
            intake.handle(events[next]);
            if (++next == events.size()) next = 0;
        }
        for (auto _ : state) {
            intake.rig.clock.advance(step);
            intake.handle(events[next]);
            if (++next == events.size()) next = 0;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["pending_gift_keys"] = static_cast<double>(intake.rig.chain.gifts.pending_count());
    state.counters["pending_like_viewers"] = static_cast<double>(intake.rig.chain.likes.pending_count());
}

// 200 s of events at 1,000 a second: longer than any cache keeps a key.
constexpr std::size_t WARM_UP = 200'000;

void BM_HandlersPerEvent(benchmark::State& state) {
    run_stream(state, false, 0);
}
void BM_HandlersFreshPerEvent(benchmark::State& state) {
    run_stream(state, true, 0);
}
// The intake's sustained rate, as the program meets it: fresh values, caches at working size.
void BM_HandlersSustainedPerEvent(benchmark::State& state) {
    run_stream(state, true, WARM_UP);
}

// KRV_BENCH_ITERATIONS fixes the count (repeatable instruction counts under callgrind).
void fixed_iterations(benchmark::internal::Benchmark* b) {
    if (const char* n = std::getenv("KRV_BENCH_ITERATIONS"); n && std::atoll(n) > 0) b->Iterations(std::atoll(n));
}
BENCHMARK(BM_HandlersPerEvent)->Arg(1000)->Unit(benchmark::kNanosecond)->Apply(fixed_iterations);
BENCHMARK(BM_HandlersFreshPerEvent)->Arg(1000)->Unit(benchmark::kNanosecond)->Apply(fixed_iterations);
BENCHMARK(BM_HandlersSustainedPerEvent)->Arg(1000)->Unit(benchmark::kNanosecond)->Apply(fixed_iterations);

std::string_view kind_name(Kind kind) {
    constexpr std::string_view NAMES[] = {"comment", "gift", "like", "follow", "share", "subscribe"};
    return NAMES[static_cast<int>(kind)];
}

// The relay frames of the first 50,000 events, as the relay sends them.
std::vector<std::string> frames() {
    std::vector<std::string> out;
    const auto& events = bench::stream();
    for (std::size_t i = 0; i < 50'000; ++i) {
        live::WireJson frame{{"type", "event"}, {"kind", kind_name(events[i].kind)}};
        frame["event"] = live::value_to_json(events[i].value);
        out.push_back(frame.dump());
    }
    return out;
}

void BM_RelayDecodePerEvent(benchmark::State& state) {
    const auto texts = frames();
    std::size_t i = 0, bytes = 0;
    std::string reason;
    for (auto _ : state) {
        const std::string& text = texts[i++ % texts.size()];
        auto message = live::parse_relay_message(text, reason);
        benchmark::DoNotOptimize(message);
        bytes += text.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_RelayDecodePerEvent)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace krv
