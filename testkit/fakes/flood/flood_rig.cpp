/*
 * Drives generated relay frames through the live event handlers on a hand-moved clock, then
 * compares what came out with what was sent. The constructor picks gifts from the catalogue and
 * stores actions and mappings for the first of them; the stream should be built from that same
 * list, as its expected key presses come from it. run() moves the clock to each frame's time,
 * hands over the decoded event, lets the rest settle and queues an end marker behind the action
 * runs. One rig serves one run, since the marker's promise can be used once.
 */
#include "fakes/flood/flood_rig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>

#include "fakes/flood/trigger_chain.h"
#include "live/relay_client.h"
#include "platform/keyboard.h"
#include "triggers/action_worker.h"

namespace krv::flood {

namespace {

constexpr std::size_t FLOOD_GIFTS = 24;
// With a full set of 24, gifts 0 to 15 get an action and 16 to 23 get none, so both matched and
// unmatched gifts pass through.
constexpr std::size_t MAPPED_GIFTS = 16;
constexpr double UI_PASS_S = 0.025;
// No mapped action may use this sound name, because its first play ends the wait in run().
const char* const END_SOUND = "flood-end";

// Counts presses instead of listing them: a million runs would otherwise fill memory with
// the record and hide what the intake itself holds.
class CountingKeyboard final : public KeyboardSimulator {
public:
    bool available() const override { return true; }
    bool key_down(const std::string&) override {
        // Relaxed order is enough: the counter publishes no other data, and run() reads it after
        // waiting on the end marker's future.
        downs.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    bool key_up(const std::string&) override {
        ups.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    std::atomic<long long> downs{0};
    std::atomic<long long> ups{0};
};

// Plays nothing; the end marker's sound tells that the worker reached the end of the queue.
class SilentSound final : public ActionSound {
public:
    void play_sound_blocking(const std::string& sound, int, const std::function<bool()>&, ActionAudioState&) override {
        // A promise takes one value, so a second play of this sound would throw.
        if (sound == END_SOUND) done.set_value();
    }
    void halt_channel(int) override {}
    bool mixer_open() const override { return true; }
    void halt_music() override {}
    void stop_wav_player() override {}
    std::promise<void> done;
};

// Counts the log lines by kind and sums the gift counts the gift log reports (UI thread).
class CountingLogs final : public EventLogs {
public:
    void append(EventLog log, const std::string& text) override {
        switch (log) {
            case EventLog::gift:
                // The two prefixes are tested before the " x" search, so a triggered or unmatched
                // line that happens to contain " x" is not also summed as gifts.
                if (text.rfind("Tetiklendi: ", 0) == 0) {
                    ++triggered;
                } else if (text.rfind("Eslesme yok: ", 0) == 0) {
                    ++unmatched;
                } else if (auto x = text.rfind(" x"); x != std::string::npos) {
                    ++gift_lines;
                    // Reads the number after the last " x", so "Gift x2 x5" adds 5. Digits must
                    // follow it, or stoll throws.
                    gifts += std::stoll(text.substr(x + 2));
                }
                break;
            case EventLog::like:
                ++likes;
                break;
            case EventLog::follow:
                ++follows;
                break;
            case EventLog::share:
                ++shares;
                break;
            case EventLog::sub:
                ++subs;
                break;
            case EventLog::comment:
                break;
        }
    }
    void clear(EventLog) override {}
    std::size_t triggered = 0, unmatched = 0, gift_lines = 0, likes = 0, follows = 0, shares = 0, subs = 0;
    long long gifts = 0;
};

// Cycles through combos of different lengths: gifts 0 and 3 get "ctrl+1", gift 1 gets "f5", gift 2
// gets "ctrl+shift+k".
std::string combo_for(std::size_t i) {
    static const char* const combos[] = {"ctrl+1", "f5", "ctrl+shift+k"};
    return combos[i % 3];
}

}  // namespace

// Members are built in the order they stand and destroyed in reverse. The worker is handed the
// state, keyboard, sound and tests, and the chain is handed the worker, so each must stay below
// what it uses.
struct FloodRig::Deps : ManualLoop {
    explicit Deps(const std::filesystem::path& gift_images)
        : catalogue({gift_images}), state(std::filesystem::temp_directory_path() / "krv-flood-unused.json", clock) {}

    std::atomic<bool> online{true};
    GiftCatalogue catalogue;
    StateStore state;
    CountingLogs logs;
    CountingKeyboard keyboard;
    SilentSound sound;
    ActionTestState tests;
    ActionWorker worker{state, keyboard, sound, ui, {closing, online}, tests, {}, [](double) {}};
    TriggerChain chain{*this, catalogue, state, logs, worker};
    std::vector<FloodGift> flood_gifts;
};

FloodRig::FloodRig(const std::filesystem::path& gift_images) : _p(std::make_unique<Deps>(gift_images)) {
    // Gifts with distinct ids, so each live gift matches exactly one catalogue entry.
    std::set<std::string> ids;
    Json actions = Json::array();
    Json mappings = Json::array();
    for (const auto& e : _p->catalogue.gift_entries()) {
        if (e.id.empty() || !ids.insert(e.id).second) continue;
        const std::size_t i = _p->flood_gifts.size();
        // Even positions are streakable, so the first gift is, and the stream can open combos
        // whenever the list is not empty. The key count stays 0 for gifts without a mapping, which
        // adds nothing to the expected presses.
        FloodGift g{e.id, e.name, i % 2 == 0, 0};
        if (i < MAPPED_GIFTS) {
            const std::string combo = combo_for(i);
            g.keys_per_run = static_cast<int>(split_key_combo(combo).size());
            const std::string id = "flood" + std::to_string(i);
            actions.push_back(make_action_record(id, "Aksiyon " + std::to_string(i), true, combo, "Ses Yok", 80));
            mappings.push_back(
                {{"trigger_type", TRIGGER_GIFT}, {"gift_key", e.key}, {"gift_name", e.display}, {"action_id", id}});
        }
        _p->flood_gifts.push_back(g);
        if (_p->flood_gifts.size() == FLOOD_GIFTS) break;
    }
    // No mapping points to this action, so no gift can set it off; run() queues it by its id.
    actions.push_back(make_action_record("end", "Son", true, "", END_SOUND, 80));
    _p->state.update([&](StateStore::Collections& c) {
        c.actions = actions;
        c.mappings = mappings;
    });
}

FloodRig::~FloodRig() = default;

const std::vector<FloodGift>& FloodRig::gifts() const {
    return _p->flood_gifts;
}

FloodFigures FloodRig::run(FloodStream& stream, const std::function<void(std::size_t)>& progress) {
    Deps& p = *_p;
    FloodFigures f;
    const double start = p.clock.now();
    double next_pass = start + UI_PASS_S;
    auto ui_pass = [&] {
        // Read before the drain, when the tasks gathered since the last pass are still waiting.
        f.peak_ui_tasks = std::max(f.peak_ui_tasks, p.ui.size());
        p.ui.drain_pass();
    };
    // Moves the clock in steps that stop at each UI pass, then covers the remainder without one.
    // From 0 to 0.06 s it passes at 0.025 and 0.05 and ends at 0.06, with the next pass due at
    // 0.075.
    auto advance_to = [&](double t) {
        while (next_pass <= t) {
            p.scheduler.advance(next_pass - p.clock.now());
            ui_pass();
            next_pass += UI_PASS_S;
        }
        if (t > p.clock.now()) p.scheduler.advance(t - p.clock.now());
    };
    while (auto frame = stream.next()) {
        // The stream counts time from its own zero, so the start is added. Time moves before the
        // frame is handled, so that whatever fell due earlier happens first.
        advance_to(start + frame->at);
        ++f.frames;
        std::string reason;
        auto message = live::parse_relay_message(frame->text, reason);
        if (!message || message->type != live::RelayMessage::Type::event) {
            ++f.skipped_frames;
            continue;
        }
        switch (message->kind) {
            case live::EventKind::gift:
                p.chain.handlers.on_gift(message->event);
                break;
            case live::EventKind::like:
                p.chain.handlers.on_like(message->event);
                break;
            case live::EventKind::follow:
                p.chain.handlers.on_follow(message->event);
                break;
            case live::EventKind::share:
                p.chain.handlers.on_share(message->event);
                break;
            case live::EventKind::subscribe:
                p.chain.handlers.on_subscribe(message->event);
                break;
            case live::EventKind::sub_notify:
                p.chain.handlers.on_sub_notify(message->event);
                break;
            default:
                // Decoded events of a kind with no handler here count as skipped too.
                ++f.skipped_frames;
                break;
        }
        f.peak_pending_gifts = std::max(f.peak_pending_gifts, p.chain.gifts.pending_count());
        if (progress && f.frames % 100'000 == 0) progress(f.frames);
    }
    // Every quiet time runs out, then the UI thread catches up.
    advance_to(p.clock.now() + 5.0);
    // A task may queue further tasks, so passes repeat until one reports nothing done.
    while (p.ui.drain_pass() > 0) {
    }
    f.simulated_seconds = p.clock.now() - start;

    // Queued after the last UI pass, so every run that the frames caused is already ahead of it.
    // If the wait times out, worker_finished is false and the key counts below may be partial.
    p.worker.enqueue_action(p.state.get_action_by_id("end").value(), 1);
    f.worker_finished = p.sound.done.get_future().wait_for(std::chrono::minutes(10)) == std::future_status::ready;
    f.key_downs = p.keyboard.downs.load();
    f.key_ups = p.keyboard.ups.load();

    for (const auto& [key, total] : p.chain.gifts.confirmed_totals()) f.counted_gifts += total;
    f.confirmed_total_keys = p.chain.gifts.confirmed_totals().size();
    const auto& truth = stream.truth().gifts_by_viewer_gift;
    std::set<std::string> keys;
    // Compares in both directions. If 5 of A and 3 of B were sent, and 4 of A and 1 of C were
    // counted, this loop finds A and C and the next one finds B, which makes three mismatches. The
    // aggregation's keys must have the stream's form, viewer name, "|" and gift id.
    for (const auto& [key, total] : p.chain.gifts.confirmed_totals()) {
        keys.insert(key);
        auto it = truth.find(key);
        if (it == truth.end() || it->second != total) ++f.viewer_gift_mismatches;
    }
    for (const auto& [key, total] : truth) {
        if (!keys.count(key)) ++f.viewer_gift_mismatches;
    }
    f.pending_gifts_left = p.chain.gifts.pending_count();
    f.gift_log_gifts = p.logs.gifts;
    f.gift_log_lines = p.logs.gift_lines;
    f.triggered_lines = p.logs.triggered;
    f.unmatched_lines = p.logs.unmatched;
    f.like_lines = p.logs.likes;
    f.follow_lines = p.logs.follows;
    f.share_lines = p.logs.shares;
    f.sub_lines = p.logs.subs;

    p.chain.intake.with_caches([&](live::IntakeCaches& c) {
        // The timestamp caches report their peak, while the two sizes below are those at the end
        // of the run.
        for (const auto& [name, cache] : live::named_timestamp_caches(c)) {
            const auto& policy = cache->policy();
            f.caches.push_back({name, cache->peak_size(), policy.window, policy.prune_above, policy.keep_age});
        }
        f.gift_event_cache = c._gift_seen.size();
        f.gift_last_processed = c._gift_processed_keys;
    });
    return f;
}

namespace {
// Returns -1 when the file or the field is missing. The colon keeps a field from matching a longer
// name, and stoll skips the blanks before the number and stops at the unit.
long long status_kib(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
    }
    return -1;
}
}  // namespace

long long resident_kib() {
    return status_kib("VmRSS");
}
long long peak_resident_kib() {
    return status_kib("VmHWM");
}

}  // namespace krv::flood
