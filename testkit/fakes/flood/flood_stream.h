#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace krv::flood {

// One gift the stream's viewers send: its catalogue id and name, whether it streaks (type 1,
// sent as combos) and how many keys the action mapped to it presses (0: not mapped).
struct FloodGift {
    std::string id;
    std::string name;
    bool streakable = false;
    int keys_per_run = 0;
};

struct FloodOptions {
    std::uint64_t seed = 17;
    std::size_t events = 20'000;  // frames delivered, all kinds
    int viewers = 10'000;
    double rate = 250.0;        // frames per second on the arrival clock
    double extra_share = 0.30;  // re-deliveries and combo updates among the frames
    double redelivery_max_age_s = 20.0;
};

struct Frame {
    double at = 0.0;  // arrival time, seconds from the stream's start
    std::string text;
};

// What the stream holds, by construction: the gifts the viewers really sent and the key
// presses their mapped actions must make, whatever the order and the repetitions.
struct FloodTruth {
    std::size_t originals = 0;
    std::size_t redeliveries = 0;
    std::size_t combo_updates = 0;
    std::size_t gift_sends = 0;  // combo ends and single gifts
    long long gifts = 0;         // gifts sent, over all viewers
    long long key_presses = 0;   // key-down presses of the mapped actions
    // "{viewer unique id}|{gift id}" -> gifts that viewer sent of that gift
    std::unordered_map<std::string, long long> gifts_by_viewer_gift;
};

// A room flooded by many viewers: gifts (combos sent as streaking updates and a final, single
// gifts, later sends of a viewer and gift carrying a running total as the live service does),
// likes, follows, shares and subscriptions; some frames delivered again within the
// de-duplication windows. Frames come one at a time, so a million never sit in memory.
//
// Viewer and gift pairs follow the reporting the aggregation is built for: the first send of
// a pair may come without a total; every later send carries the pair's running total. Under
// that reporting each gift must be counted exactly once.
class FloodStream {
public:
    FloodStream(FloodOptions options, std::vector<FloodGift> gifts);
    std::optional<Frame> next();
    const FloodTruth& truth() const { return _truth; }
    const FloodOptions& options() const { return _options; }

private:
    struct Combo {
        int viewer;
        int gift;
        long long count;
    };
    void _original(Frame& frame);
    void _extra(Frame& frame);
    std::string _gift_frame(int viewer, int gift, long long repeat_count, bool streaking, long long sent_now);
    std::string _event(const char* kind, int viewer, const std::string& members, bool with_id);
    std::string _user(int viewer) const;
    long long& _pair_total(int viewer, int gift);
    int _between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
    bool _chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(_rng) < p; }

    FloodOptions _options;
    std::vector<FloodGift> _gifts;
    std::mt19937_64 _rng;
    std::size_t _emitted = 0;
    double _now = 0.0;
    long long _next_id = 7'300'000'000'000'000'000LL;
    long long _room_likes = 0;
    std::deque<Frame> _recent;                    // frames that may come again
    std::vector<Combo> _open;                     // running combos, at most one per pair
    std::unordered_map<long long, int> _open_at;  // pair -> index in _open
    std::unordered_map<long long, long long> _totals;
    FloodTruth _truth;
};

}  // namespace krv::flood
