#pragma once
// A generated stream of a million mixed live events from 5,000 viewers, as the relay's decoder
// hands them to the handlers: about a tenth delivered twice, a third of the viewers also
// offering the map form, some moderators and badges.
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "live/event_value.h"

namespace krv::bench {

using krv::live::Value;

enum class Kind { comment, gift, like, follow, share, subscribe };

struct Event {
    Kind kind;
    Value value;
    std::string text;
};

inline constexpr std::size_t STREAM_SIZE = 1'000'000;
inline constexpr int VIEWERS = 5000;

inline Value viewer_object(std::mt19937& rng, int viewer) {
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

// KRV_BENCH_STREAM_EVENTS shortens the stream (profiling under valgrind).
inline std::size_t stream_size() {
    const char* n = std::getenv("KRV_BENCH_STREAM_EVENTS");
    return n && std::atoll(n) > 0 ? static_cast<std::size_t>(std::atoll(n)) : STREAM_SIZE;
}

// The stream's events one at a time, each value made just now (as the relay's decode hands them
// over); the same events, in the same order, as the stream below.
class StreamGenerator {
public:
    Event next() {
        if (_repeat) {
            Event event = std::move(*_repeat);
            _repeat.reset();
            return event;
        }
        const int viewer = static_cast<int>(_rng() % VIEWERS);
        const unsigned roll = _rng() % 100;
        Kind kind = roll < 40   ? Kind::comment
                    : roll < 60 ? Kind::gift
                    : roll < 80 ? Kind::like
                    : roll < 88 ? Kind::follow
                    : roll < 94 ? Kind::share
                                : Kind::subscribe;
        Value::Members attrs = {{"user", viewer_object(_rng, viewer)}};
        const bool with_id = kind != Kind::share || _rng() % 2 == 0;
        if (with_id) attrs.emplace_back("msg_id", Value::text(std::to_string(_next_id++)));
        if (kind == Kind::gift) {
            attrs.emplace_back("gift", Value::object({{"name", Value::text("Rose")}, {"id", Value::integer(5655)}}));
            attrs.emplace_back("repeat_count", Value::integer(1 + _rng() % 5));
        }
        if (kind == Kind::subscribe) attrs.emplace_back("sub_month", Value::integer(1 + _rng() % 12));
        const char* text = TEXTS[_rng() % std::size(TEXTS)];
        if (kind == Kind::comment) attrs.emplace_back("comment", Value::text(text));
        Event event{kind, Value::object(std::move(attrs)), text};
        if (_rng() % 10 == 0) _repeat = event;  // delivered twice
        return event;
    }

private:
    static constexpr const char* TEXTS[] = {"selam 😀", "Selam!!", "çok güzel yayın", "ÇOK GÜZEL YAYIN", "rose x5",
                                            "naber",   "👍👍",      "harika"};
    std::mt19937 _rng{20240611};
    long long _next_id = 1;
    std::optional<Event> _repeat;
};

inline std::vector<Event> generate_stream() {
    StreamGenerator generator;
    std::vector<Event> stream;
    const std::size_t size = stream_size();
    stream.reserve(size);
    while (stream.size() < size) stream.push_back(generator.next());
    return stream;
}

inline const std::vector<Event>& stream() {
    static const std::vector<Event> events = generate_stream();
    return events;
}

}  // namespace krv::bench
