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

    // The live report's texts are passed as they are: its id is text already and its total a
    // whole number, so no JSON values are made for them.
    void queue_gift(const live::LiveGiftReport& r) override {
        _gifts._queue_pending_gift_view({.gift_name = r.gift_name,
                                         .viewer_id = r.viewer_id,
                                         .gift_id = r.gift_id,
                                         .stable_user = r.stable_user,
                                         .event_count = r.event_count,
                                         .event_hits = r.event_hits,
                                         .event_total = r.event_total,
                                         .cumulative = r.cumulative,
                                         .wait = r.wait});
    }
    void queue_like(const std::string& viewer_id, const std::string& stable_user_key, long long batch_count,
                    long long /*room_total*/, double wait) override {
        _likes._queue_pending_like(viewer_id, stable_user_key, batch_count, wait);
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
