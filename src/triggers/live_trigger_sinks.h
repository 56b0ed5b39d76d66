#pragma once
#include "live/trigger_event_handlers.h"
#include "triggers/gift_aggregation.h"
#include "triggers/like_accumulator.h"
#include "triggers/simple_trigger.h"

namespace krv {

// Hands what the live handlers accept to gift aggregation, like accumulation and the simple
// triggers.
class LiveTriggerSinks final : public live::TriggerSinks {
public:
    LiveTriggerSinks(GiftAggregator& gifts, LikeAccumulator& likes, SimpleTriggers& simple)
        : _gifts(gifts), _likes(likes), _simple(simple) {}

    void queue_gift(const live::LiveGiftReport& r) override {
        GiftReport report;
        report.gift_name = r.gift_name;
        report.viewer_id = r.viewer_id;
        report.gift_id = r.gift_id.empty() ? Json() : Json(r.gift_id);
        report.stable_user = r.stable_user;
        report.event_count = r.event_count;
        report.event_hits = r.event_hits;
        report.event_total = r.event_total ? Json(*r.event_total) : Json();
        report.cumulative = r.cumulative;
        report.wait = r.wait;
        _gifts._queue_pending_gift(report);
    }
    void queue_like(const std::string& viewer_id, const std::string& stable_user_key, long long batch_count,
                    long long room_total, double wait) override {
        _likes._queue_pending_like(viewer_id, stable_user_key, Json(batch_count), Json(room_total), wait);
    }
    void handle_simple_trigger(const std::string& trigger_type, const std::string& viewer_id) override {
        _simple.handle_simple_trigger(trigger_type, viewer_id);
    }

private:
    GiftAggregator& _gifts;
    LikeAccumulator& _likes;
    SimpleTriggers& _simple;
};

}  // namespace krv
