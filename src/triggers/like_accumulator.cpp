/*
 * Merges like batches per user key in the pending table and, once a key has been quiet for its
 * wait, adds the sum to one counter shared by all users. When that counter reaches the threshold
 * it returns to zero and the like trigger fires for the user whose sum completed it. Batches
 * arrive on the connection runner thread, but the counter is changed on the UI thread.
 */
#include "triggers/like_accumulator.h"

#include "state/setting_keys.h"
#include "triggers/action_ports.h"
#include "triggers/gift_aggregation.h"

namespace krv {

long long like_threshold(const Json& like_min) {
    auto v = json_whole_number(like_min);
    return v && *v > 0 ? *v : DEFAULT_LIKE_MIN;
}

LikeAccumulator::LikeAccumulator(Scheduler& scheduler, UiPoster& ui, const std::atomic<bool>& app_closing,
                                 const StateStore& state, EventLogs& logs, SimpleTriggers& triggers)
    : _state(state),
      _logs(logs),
      _triggers(triggers),
      _pending(scheduler, ui, app_closing, [this](const std::string& key) { _finalize_pending_like(key); }) {}

void LikeAccumulator::_queue_pending_like(const std::string& viewer_id, const std::string& stable_user_key,
                                          const Json& batch_count, const Json& room_total, double wait) {
    (void)room_total;  // the threshold works on this counter, never on the room's own total
    _queue_pending_like(viewer_id, stable_user_key, repeat_from_count(batch_count), wait);
}

void LikeAccumulator::_queue_pending_like(const std::string& viewer_id, const std::string& stable_user_key,
                                          long long batch_count, double wait) {
    const long long batch = std::max(1LL, batch_count);
    _pending.merge(stable_user_key, wait, [&](PendingLike& p, bool fresh) {
        // An empty id does not overwrite one already pending, while a later real id replaces the
        // "user" placeholder.
        if (fresh || !viewer_id.empty()) set_pending_text(p.user_id, viewer_id);
        if (p.user_id.empty()) p.user_id = "user";
        p.delta_sum += batch;
    });
}

void LikeAccumulator::_finalize_pending_like(const std::string& key) {
    // Taking the value out means a second finalize for the same key finds nothing and cannot count
    // the likes twice.
    auto pending = _pending.take(key);
    if (!pending) return;
    const long long delta = std::max(0LL, pending->delta_sum);
    if (delta == 0) return;
    const long long like_min = like_threshold(_state.setting(setting_key::LIKE_MIN));
    _like_cycle_total += delta;
    const std::string counter = std::to_string(_like_cycle_total) + "/" + std::to_string(like_min);
    _logs.append(EventLog::like, pending->user_id + ": Beğeni +" + std::to_string(delta) + " | Genel Sayaç " + counter);
    if (_like_cycle_total >= like_min) {
        _logs.append(EventLog::like, "BEĞENİ SINIRI: " + counter + " -> Aksiyon çalıştı, sayaç 0'a döndü.");
        // The surplus is not carried over: with a threshold of 100, 90 plus 25 logs 115/100, fires
        // once and restarts at 0, not 15.
        _like_cycle_total = 0;
        _triggers.handle_simple_trigger(TRIGGER_LIKE, pending->user_id);
    }
}

void LikeAccumulator::reset_for_connection() {
    // Pending sums must go too, or likes of the last connection would enter the new counter.
    _pending.discard_all();
    _like_cycle_total = 0;
}

}  // namespace krv
