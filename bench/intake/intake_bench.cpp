// De-duplication plus viewer information per live event, over a generated stream of a
// million mixed events, and the peak size each cache reaches.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "live/event_identity.h"
#include "live/event_identity_intake.h"
#include "live/viewer_info.h"

namespace {

using krv::live::EventIntake;
using krv::live::IntakeCaches;
using krv::live::Value;

enum class Kind { comment, gift, like, follow, share, subscribe };

struct Event {
    Kind kind;
    Value value;
    std::string text;
};

constexpr std::size_t STREAM_SIZE = 1'000'000;
constexpr int VIEWERS = 5000;

Value viewer_object(std::mt19937& rng, int viewer) {
    Value::Members user = {{"unique_id", Value::text("izleyici_" + std::to_string(viewer))},
                           {"nickname", Value::text("İzleyici " + std::to_string(viewer))},
                           {"user_id", Value::integer(7'000'000'000LL + viewer)}};
    if (viewer % 50 == 0) user.emplace_back("is_moderator", Value::boolean(true));
    if (viewer % 37 == 0) {
        user.emplace_back("badges",
                          Value::list({Value::map({{"name", Value::text("Moderator")}}), Value::text("Top Gifter")}));
    }
    // About a third of the viewers also offer the map form.
    if (rng() % 3 == 0) return Value::object(user, user);
    return Value::object(std::move(user));
}

std::vector<Event> generate_stream() {
    std::mt19937 rng(20240611);
    const char* texts[] = {"selam 😀", "Selam!!", "çok güzel yayın", "ÇOK GÜZEL YAYIN", "rose x5",
                           "naber",   "👍👍",      "harika"};
    std::vector<Event> stream;
    stream.reserve(STREAM_SIZE);
    long long next_id = 1;
    while (stream.size() < STREAM_SIZE) {
        const int viewer = static_cast<int>(rng() % VIEWERS);
        const unsigned roll = rng() % 100;
        Kind kind = roll < 40   ? Kind::comment
                    : roll < 60 ? Kind::gift
                    : roll < 80 ? Kind::like
                    : roll < 88 ? Kind::follow
                    : roll < 94 ? Kind::share
                                : Kind::subscribe;
        Value::Members attrs = {{"user", viewer_object(rng, viewer)}};
        const bool with_id = kind != Kind::share || rng() % 2 == 0;
        if (with_id) attrs.emplace_back("msg_id", Value::text(std::to_string(next_id++)));
        if (kind == Kind::gift) {
            attrs.emplace_back("gift", Value::object({{"name", Value::text("Rose")}, {"id", Value::integer(5655)}}));
            attrs.emplace_back("repeat_count", Value::integer(1 + rng() % 5));
        }
        if (kind == Kind::subscribe) attrs.emplace_back("sub_month", Value::integer(1 + rng() % 12));
        Event event{kind, Value::object(std::move(attrs)), texts[rng() % std::size(texts)]};
        stream.push_back(event);
        if (rng() % 10 == 0 && stream.size() < STREAM_SIZE) stream.push_back(event);  // delivered twice
    }
    return stream;
}

const std::vector<Event>& stream() {
    static const std::vector<Event> events = generate_stream();
    return events;
}

bool is_duplicate(IntakeCaches& c, const Event& e, const std::string& key, double now) {
    const std::string id = krv::live::get_event_message_id(e.value);
    switch (e.kind) {
        case Kind::comment:
            return krv::live::is_duplicate_comment_event(c, e.value, key, e.text, now);
        case Kind::gift:
            if (!id.empty() && c._gift_last_processed_ids.accept_and_record(id, now)) return true;
            if (!id.empty() && c._gift_event_ids.accept_and_record(id, now)) return true;
            return c._gift_sig_cache.accept_and_record(key + "|5655|" + e.value.attr("repeat_count").to_text(), now);
        case Kind::like:
            return !id.empty() && c._like_event_ids.accept_and_record(id, now);
        case Kind::follow:
            return krv::live::seen_recent_event(c._follow_recent, key, now, 4.0);
        case Kind::share:
            return id.empty() ? krv::live::seen_recent_event(c._share_recent, key, now, 1.5)
                              : c._share_event_ids.accept_and_record(id, now);
        case Kind::subscribe:
            return krv::live::is_duplicate_subscription_event(c, e.value, key, now);
    }
    return false;
}

// Arg: events per second arriving (the arrival clock decides how much the caches hold).
void BM_IntakePerEvent(benchmark::State& state) {
    const auto& events = stream();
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
BENCHMARK(BM_IntakePerEvent)->Arg(100)->Arg(1000)->Iterations(STREAM_SIZE)->Unit(benchmark::kNanosecond);

}  // namespace
