#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "frame_source.h"
#include "live/live_client.h"
#include "live/value_json.h"

namespace krv::livesim {

struct GeneratorOptions {
    std::uint64_t seed = 1;
    double connect_delay_s = 0.5;       // before the connect message
    double actions_per_s = 4.0;         // new viewer actions; combo updates and re-deliveries come on top
    double duplicate_share = 0.08;      // share of frames delivered twice
    std::optional<double> end_after_s;  // the room ends this long after the connect message; endless when empty
};

// Realistic, reproducible room traffic: the same seed gives the same frames. Viewers with
// Turkish names (some moderators by flag, some by badge) comment (with emoji, repeated texts,
// profanity, now and then a gift announcement such as "Rose x5"), send gift combos as
// streaking updates with a rising repeat_count and a final repeat_end, single gifts that do
// not streak, gifts carrying a running total_count, like batches of at most 15, follows
// (sometimes twice within seconds: follow, unfollow, follow), shares with and without
// message ids, subscriptions and subscription notices. Some frames come twice: at once, or
// again a few seconds later.
class TrafficGenerator : public FrameSource {
public:
    explicit TrafficGenerator(GeneratorOptions options);
    std::optional<TimedFrame> next() override;

    struct Viewer {
        std::string unique_id;
        std::string nickname;
        long long user_id = 0;
        std::string sec_uid;
        enum class Role { viewer, moderator_flag, moderator_badge } role = Role::viewer;
    };
    const std::vector<Viewer>& viewers() const { return _viewers; }

private:
    struct Pending {
        double at;
        std::uint64_t order;
        std::string text;
        bool operator>(const Pending& o) const { return at != o.at ? at > o.at : order > o.order; }
    };

    void _generate(double t);
    void _push(double at, live::EventKind kind, const live::WireJson& event);
    live::WireJson _base_event(const Viewer& v, bool with_id = true);
    live::WireJson _user(const Viewer& v);
    const Viewer& _pick_viewer();
    std::string _comment_text();

    void _comment(double t);
    void _gift_combo(double t);
    void _gift_single(double t);
    void _gift_with_totals(double t);
    void _likes(double t);
    void _follow(double t);
    void _share(double t);
    void _subscription(double t);

    double _uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(_rng); }
    int _between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
    bool _chance(double p) { return _uniform(0.0, 1.0) < p; }

    GeneratorOptions _options;
    std::mt19937_64 _rng;
    std::vector<Viewer> _viewers;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> _pending;
    std::map<std::string, double> _combo_busy_until;  // viewer|gift: one running combo at a time
    std::uint64_t _order = 0;
    long long _next_msg_id;
    long long _room_likes = 0;
    double _next_action_at;
    bool _connect_sent = false;
    bool _end_sent = false;
};

}  // namespace krv::livesim
