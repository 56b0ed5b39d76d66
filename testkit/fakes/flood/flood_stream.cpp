/*
 * Generates a timed sequence of relay event frames as JSON text and keeps the true totals beside
 * it. next() makes each frame either an original event or an extra, which is a combo update or a
 * resend of a recent frame. Open combos live in a vector, with a map from viewer and gift to their
 * slot, and the two must change together. Gifts enter the truth when a send completes, so updates
 * and resends leave the gift totals alone.
 */
#include "fakes/flood/flood_stream.h"

#include <nlohmann/json.hpp>

namespace krv::flood {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t MAX_OPEN_COMBOS = 400;

// Unique as long as gift indices stay below 1000: viewer 7 with gift 12 gives 7012.
long long pair_of(int viewer, int gift) {
    return static_cast<long long>(viewer) * 1000 + gift;
}

std::string viewer_name(int viewer) {
    return "izleyici" + std::to_string(viewer);
}

}  // namespace

FloodStream::FloodStream(FloodOptions options, std::vector<FloodGift> gifts)
    : _options(options), _gifts(std::move(gifts)), _rng(options.seed) {}

std::optional<Frame> FloodStream::next() {
    // The limit counts extras as well as originals.
    if (_emitted == _options.events) return std::nullopt;
    ++_emitted;
    // Frames are evenly spaced: at a rate of 200 they come 5 ms apart, the first at 0.005.
    _now += 1.0 / _options.rate;
    while (!_recent.empty() && _recent.front().at < _now - _options.redelivery_max_age_s) _recent.pop_front();
    Frame frame{_now, {}};
    if (_chance(_options.extra_share)) {
        _extra(frame);
    } else {
        _original(frame);
    }
    return frame;
}

long long& FloodStream::_pair_total(int viewer, int gift) {
    return _totals[pair_of(viewer, gift)];
}

std::string FloodStream::_user(int viewer) const {
    Json user = {{"unique_id", viewer_name(viewer)},
                 {"nickname", "İzleyici " + std::to_string(viewer)},
                 {"user_id", 7'000'000'000LL + viewer}};
    return user.dump();
}

// members is the inside of a JSON object without its braces, or empty.
std::string FloodStream::_event(const char* kind, int viewer, const std::string& members, bool with_id) {
    std::string event = "{";
    if (with_id) event += "\"id\":" + std::to_string(_next_id++) + ",";
    event += "\"user\":" + _user(viewer);
    if (!members.empty()) event += "," + members;
    event += "}";
    return std::string(R"({"type":"event","kind":")") + kind + R"(","event":)" + event + "}";
}

// sent_now: the gifts this frame completes (0 for a streaking update). The pair's first send
// comes without a total; later ones carry the running total.
std::string FloodStream::_gift_frame(int viewer, int gift, long long repeat_count, bool streaking, long long sent_now) {
    const FloodGift& g = _gifts[static_cast<std::size_t>(gift)];
    Json members = Json::object();
    members["gift"] = {{"id", g.id}, {"name", g.name}, {"type", g.streakable ? 1 : 2}};
    members["repeat_count"] = repeat_count;
    members["streaking"] = streaking;
    members["repeat_end"] = streaking ? 0 : 1;
    if (sent_now > 0) {
        long long& total = _pair_total(viewer, gift);
        // Sends of 3 and then 2 by the same pair give a first frame without total_count and a
        // second with 5.
        const bool first = total == 0;
        total += sent_now;
        if (!first) members["total_count"] = total;
        ++_truth.gift_sends;
        _truth.gifts += sent_now;
        _truth.key_presses += sent_now * g.keys_per_run;
        _truth.gifts_by_viewer_gift[viewer_name(viewer) + "|" + g.id] += sent_now;
    }
    // Strips the outer braces, as _event() puts these members into its own object.
    std::string inner = members.dump();
    return _event("gift", viewer, inner.substr(1, inner.size() - 2), true);
}

void FloodStream::_original(Frame& frame) {
    ++_truth.originals;
    const int viewer = _between(0, _options.viewers - 1);
    // Rolls of 0 to 99 give 55% gifts, 25% likes, 7% follows, 8% shares and 5% subscriptions.
    const int roll = _between(0, 99);
    if (roll < 55) {
        int gift = _between(0, static_cast<int>(_gifts.size()) - 1);
        int sender = viewer;
        if (!_open.empty() && _chance(0.4)) {  // a running combo ends
            const Combo& c = _open[static_cast<std::size_t>(_between(0, static_cast<int>(_open.size()) - 1))];
            sender = c.viewer;
            gift = c.gift;
        }
        // Looked up even when no combo was chosen above, since a randomly drawn pair may have one
        // open, and that one must end too.
        if (auto it = _open_at.find(pair_of(sender, gift)); it != _open_at.end()) {
            // The combo ends: the final frame counts one more than the last update.
            const std::size_t at = static_cast<std::size_t>(it->second);
            const long long count = _open[at].count + 1;
            _open_at.erase(it);
            // The last combo fills the gap and its slot in the map is corrected: with five open
            // and slot 1 ending, slot 4 moves to 1. When the ending combo is itself the last, this
            // step would put its erased key back, so it is skipped.
            if (at + 1 != _open.size()) {
                _open[at] = _open.back();
                _open_at[pair_of(_open[at].viewer, _open[at].gift)] = static_cast<int>(at);
            }
            _open.pop_back();
            // The updates booked nothing, so the whole count is booked here: four updates and this
            // frame make 5.
            frame.text = _gift_frame(sender, gift, count, false, count);
        } else {
            const long long count = _gifts[static_cast<std::size_t>(gift)].streakable ? 1 : _between(1, 3);
            frame.text = _gift_frame(viewer, gift, count, false, count);
        }
    } else if (roll < 80) {
        const int batch = _between(1, 15);
        _room_likes += batch;
        frame.text = _event("like", viewer,
                            "\"count\":" + std::to_string(batch) + ",\"total\":" + std::to_string(_room_likes), true);
    } else if (roll < 87) {
        frame.text = _event("follow", viewer, "", false);
    } else if (roll < 95) {
        frame.text = _event("share", viewer, "", _chance(0.5));
    } else {
        frame.text = _event("subscribe", viewer, "\"sub_month\":" + std::to_string(_between(1, 12)), true);
    }
    _recent.push_back(frame);
}

void FloodStream::_extra(Frame& frame) {
    const bool update = _recent.empty() || _chance(0.5);
    if (update) {
        ++_truth.combo_updates;
        // At the limit only running combos go on, so the number of open ones never passes it.
        if (_open.size() < MAX_OPEN_COMBOS || _open.empty()) {
            // A new combo starts, or a running one goes on; either is a streaking update.
            for (;;) {
                const int viewer = _between(0, _options.viewers - 1);
                int gift = _between(0, static_cast<int>(_gifts.size()) - 1);
                // Draws again until the gift can streak, so the list must hold at least one such
                // gift.
                if (!_gifts[static_cast<std::size_t>(gift)].streakable) continue;
                // The slot noted for a new pair is the current size, which is where push_back puts
                // it.
                auto [it, fresh] = _open_at.try_emplace(pair_of(viewer, gift), static_cast<int>(_open.size()));
                if (fresh) _open.push_back({viewer, gift, 0});
                Combo& c = _open[static_cast<std::size_t>(it->second)];
                frame.text = _gift_frame(c.viewer, c.gift, ++c.count, true, 0);
                break;
            }
        } else {
            Combo& c = _open[static_cast<std::size_t>(_between(0, static_cast<int>(_open.size()) - 1))];
            frame.text = _gift_frame(c.viewer, c.gift, ++c.count, true, 0);
        }
        _recent.push_back(frame);
        return;
    }
    ++_truth.redeliveries;
    // Copies the text unchanged, with its id if it has one, under the new time. The resend is not
    // added to _recent, so a frame's age runs from its first sending.
    frame.text = _recent[static_cast<std::size_t>(_between(0, static_cast<int>(_recent.size()) - 1))].text;
}

}  // namespace krv::flood
