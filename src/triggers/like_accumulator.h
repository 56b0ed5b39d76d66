#pragma once
#include <atomic>
#include <string>

#include "core/event_logs.h"
#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "state/state_store.h"
#include "triggers/pending_table.h"
#include "triggers/simple_trigger.h"

namespace krv {

inline constexpr double DEFAULT_LIKE_WAIT_S = 0.45;
inline constexpr long long DEFAULT_LIKE_MIN = 100;

struct PendingLike {
    std::string user_id;
    long long delta_sum = 0;
};

// The like threshold setting: a positive whole number, else 100.
long long like_threshold(const Json& like_min);

// Sums each viewer's like batches over a quiet time, adds them to one room-wide counter and
// fires the like trigger each time the counter reaches the threshold.
class LikeAccumulator {
public:
    LikeAccumulator(Scheduler& scheduler, UiPoster& ui, const std::atomic<bool>& app_closing, const StateStore& state,
                    EventLogs& logs, SimpleTriggers& triggers);

    // Connection runner thread. room_total is accepted but never counted.
    void _queue_pending_like(const std::string& viewer_id, const std::string& stable_user_key,
                             const Json& batch_count = Json(1), const Json& room_total = Json(0),
                             double wait = DEFAULT_LIKE_WAIT_S);
    // The same for a batch count already read as a whole number (below 1: one like).
    void _queue_pending_like(const std::string& viewer_id, const std::string& stable_user_key, long long batch_count,
                             double wait);
    void _schedule_pending_like_finalize(const std::string& key, double delay = 0.8) { _pending.schedule(key, delay); }
    // UI thread.
    void _finalize_pending_like(const std::string& key);

    void discard_pending() { _pending.discard_all(); }
    void reset_for_connection();

    long long like_cycle_total() const { return _like_cycle_total; }
    std::size_t pending_count() const { return _pending.size(); }

private:
    const StateStore& _state;
    EventLogs& _logs;
    SimpleTriggers& _triggers;
    PendingTable<PendingLike> _pending;
    long long _like_cycle_total = 0;
};

}  // namespace krv
