/*
 * Tells repeated live events from new ones by reducing each to a message id or a text signature
 * and recording that in a timestamp cache. The free functions work on whatever caches they are
 * given and take no lock. The EventIntake members run them through with_caches(), so the check and
 * the recording happen under one hold of the lock and two threads cannot both find the same key
 * new.
 */
#include "live/event_identity_intake.h"

#include "core/text_fold.h"
#include "live/event_identity.h"

namespace krv::live {

namespace {

std::string attr_text_or(const Value& event, std::string_view a, std::string_view b, const char* fallback) {
    // A 0, false or "" counts as missing here: sub_month 0 with subMonth 3 gives "3", and the
    // fallback is used when neither is present.
    const Value& v = first_present_of({&event.attr(a), &event.attr(b)});
    return v.present() ? v.to_text() : std::string(fallback);
}

}  // namespace

// The pointers lead into `c` and end with it; a reset() destroys the set it replaces.
std::vector<std::pair<const char*, const TimestampCache*>> named_timestamp_caches(const IntakeCaches& c) {
    return {{"_comment_event_ids", &c._comment_event_ids},
            {"_comment_sig_cache", &c._comment_sig_cache},
            {"_sub_event_ids", &c._sub_event_ids},
            {"_sub_sig_cache", &c._sub_sig_cache},
            {"_like_event_ids", &c._like_event_ids},
            {"_share_event_ids", &c._share_event_ids},
            {"_share_recent", &c._share_recent},
            {"_follow_recent", &c._follow_recent},
            {"_gift_last_processed_ids", &c._gift_last_processed_ids},
            {"_gift_event_ids", &c._gift_event_ids},
            {"_gift_sig_cache", &c._gift_sig_cache}};
}

bool seen_recent_event(TimestampCache& cache, const std::string& key, double now, double window) {
    return cache.seen_recent(key, now, window);
}

bool is_duplicate_comment_event(IntakeCaches& caches, const Value& event, const std::string& stable_user_key,
                                const std::string& comment, double now) {
    const std::string message_id = get_event_message_id(event);
    // A new id does not settle it: the same text under another id 1.0 s later still matches the
    // signature below.
    if (!message_id.empty() && caches._comment_event_ids.accept_and_record(message_id, now)) return true;
    std::string signature;
    signature.reserve(stable_user_key.size() + 1 + comment.size());
    signature.append(stable_user_key).append(1, '|');
    append_normalized_for_filter(signature, comment);
    return caches._comment_sig_cache.accept_and_record(signature, now);
}

bool is_duplicate_subscription_event(IntakeCaches& caches, const Value& event, const std::string& stable_user_key,
                                     double now) {
    const std::string message_id = get_event_message_id(event);
    // An id decides alone; the signature cache is then neither read nor written.
    if (!message_id.empty()) return caches._sub_event_ids.accept_and_record(message_id, now);
    const std::string signature = stable_user_key + "|" + attr_text_or(event, "sub_month", "subMonth", "0") + "|" +
                                  attr_text_or(event, "subscribe_type", "subscribeType", "") + "|" +
                                  attr_text_or(event, "old_subscribe_status", "oldSubscribeStatus", "") + "|" +
                                  attr_text_or(event, "subscribing_status", "subscribingStatus", "");
    // Sliding, so repeats at 0, 1.0 and 2.0 s are all caught by the 1.5 s window, each measured
    // from the one before.
    return caches._sub_sig_cache.sliding(signature, now);
}

void EventIntake::reset() {
    // Declared before the lock, so it is destroyed after the unlock: building the new caches and
    // freeing the old ones both happen outside the lock.
    auto fresh = std::make_unique<IntakeCaches>();
    std::lock_guard lock(_intake_lock);
    _caches.swap(fresh);
}

bool EventIntake::is_duplicate_comment_event(const Value& event, const std::string& stable_user_key,
                                             const std::string& comment, double now) {
    // The live:: is needed, as the member of the same name hides the free function.
    return with_caches(
        [&](IntakeCaches& c) { return live::is_duplicate_comment_event(c, event, stable_user_key, comment, now); });
}

bool EventIntake::is_duplicate_subscription_event(const Value& event, const std::string& stable_user_key, double now) {
    return with_caches(
        [&](IntakeCaches& c) { return live::is_duplicate_subscription_event(c, event, stable_user_key, now); });
}

}  // namespace krv::live
