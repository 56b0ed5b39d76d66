#pragma once
#include <atomic>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/event_logs.h"
#include "core/ui_task_queue.h"
#include "live/attempt_gate.h"
#include "live/comment_handler.h"
#include "live/event_identity_intake.h"
#include "live/event_value.h"
#include "live/viewer_info.h"

namespace krv::live {

// One gift report for gift aggregation, as this handler derives it from a live event.
struct LiveGiftReport {
    std::string gift_name;
    std::string viewer_id;
    std::string gift_id;      // "": none
    std::string stable_user;  // the gift viewer key
    long long event_count = 0;
    long long event_hits = 0;
    std::optional<long long> event_total;
    bool cumulative = false;
    double wait = 0.9;
};

// Where accepted gifts, likes and simple triggers go: gift aggregation and like accumulation
// directly on the runner thread, the simple triggers through the UI task queue.
class TriggerSinks {
public:
    virtual ~TriggerSinks() = default;
    virtual void queue_gift(const LiveGiftReport& report) = 0;
    virtual void queue_like(const std::string& viewer_id, const std::string& stable_user_key, long long batch_count,
                            long long room_total, double wait) = 0;
    // UI thread.
    virtual void handle_simple_trigger(const std::string& trigger_type, const std::string& viewer_id) = 0;
};

inline constexpr double GIFT_WAIT_S = 0.9;
inline constexpr double GIFT_TOTAL_OPEN_WAIT_S = 1.1;
inline constexpr double GIFT_COMBO_OPEN_WAIT_S = 1.2;
inline constexpr double LIKE_WAIT_S = 0.45;

// The 0-or-more month count of a subscription event.
long long get_subscription_month(const Value& event);

// The gift, like, follow, share and subscription handlers of one connection attempt, on the
// connection runner thread. They drop stale attempts, duplicates and out-of-scope viewers,
// and hand the rest on; they run no action and write no gift or like line themselves.
class TriggerEventHandlers {
public:
    struct Deps {
        const StateStore& store;
        const Clock& clock;
        UiPoster& ui;
        EventLogs& logs;  // UI thread only: reached through `ui`
        EventIntake& intake;
        const GiftNameLookup& gifts;
        TriggerSinks& sinks;
    };

    TriggerEventHandlers(Deps deps, long long attempt, const std::atomic<long long>& connect_attempt,
                         const std::atomic<bool>& listening)
        : _p(deps), _gate(attempt, connect_attempt, listening) {}

    void on_gift(const Value& event);
    void on_like(const Value& event);
    void on_follow(const Value& event);
    void on_share(const Value& event);
    void on_subscribe(const Value& event) { process_subscription_event(event); }
    void on_sub_notify(const Value& event) { process_subscription_event(event); }
    void process_subscription_event(const Value& event);

private:
    void _post_log_and_trigger(EventLog log, std::string line, const char* trigger, std::string user);

    Deps _p;
    AttemptGate _gate;
};

}  // namespace krv::live
