#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/flat_text_map.h"
#include "live/event_identity_cache.h"
#include "live/event_value.h"

namespace krv::live {

// When a gift was seen, and which count.
struct GiftSeen {
    double time = 0.0;
    long long count = 0;
};

// What the gift handler remembers per viewer-and-gift key: the last gift seen, and the last one
// without a total that was let through (count 0 until there is one: counts are at least 1).
// Kept together, as every gift without a total reads both.
struct GiftKeySeen {
    GiftSeen event;
    GiftSeen processed;
};

// Everything the live event handlers remember about one connection. All of it starts
// empty at every connection start.
struct IntakeCaches {
    TimestampCache _comment_event_ids{{60.0, 4000, 90.0}};
    TimestampCache _comment_sig_cache{{1.25, 2000, 5.0}};
    TimestampCache _sub_event_ids{{120.0, 4000, 180.0}};
    TimestampCache _sub_sig_cache{{1.5, 2000, 15.0}};
    TimestampCache _like_event_ids{{60.0, 5000, 90.0}};
    TimestampCache _share_event_ids{{60.0, 3000, 90.0}};
    TimestampCache _share_recent{{1.5, 2000, 4.5}};
    TimestampCache _follow_recent{{4.0, 2000, 12.0}};
    TimestampCache _gift_last_processed_ids{{5.0, 200, 10.0, true}};
    TimestampCache _gift_event_ids{{30.0, 5000, 60.0}};
    TimestampCache _gift_sig_cache{{1.25, 5000, 30.0}};
    // Never pruned: one entry per viewer-and-gift key.
    FlatTextMap<GiftKeySeen> _gift_seen;
    std::size_t _gift_processed_keys = 0;  // the keys of _gift_seen whose `processed` is set
    long long _sub_total_count = 0;
};

// The timestamp caches by name, in the order of the table above (figures, diagnostics).
std::vector<std::pair<const char*, const TimestampCache*>> named_timestamp_caches(const IntakeCaches& caches);

// Sliding check of a key with a window (the follow and share-without-id checks).
bool seen_recent_event(TimestampCache& cache, const std::string& key, double now, double window = 3.0);

// By message id within 60 s, then by viewer and folded text within 1.25 s.
bool is_duplicate_comment_event(IntakeCaches& caches, const Value& event, const std::string& stable_user_key,
                                const std::string& comment, double now);
// By message id within 120 s; without one, by a signature of viewer, month, type and statuses.
bool is_duplicate_subscription_event(IntakeCaches& caches, const Value& event, const std::string& stable_user_key,
                                     double now);

// Owns the caches and the intake lock. Handlers (connection runner thread) check and record
// under the lock; a connection start (UI thread) replaces the caches under it.
class EventIntake {
public:
    EventIntake() : _caches(std::make_unique<IntakeCaches>()) {}

    template <class F>
    auto with_caches(F&& fn) {
        std::lock_guard lock(_intake_lock);
        return fn(*_caches);
    }

    // Empties every cache and counter (a connection start).
    void reset();

    bool is_duplicate_comment_event(const Value& event, const std::string& stable_user_key, const std::string& comment,
                                    double now);
    bool is_duplicate_subscription_event(const Value& event, const std::string& stable_user_key, double now);

private:
    std::mutex _intake_lock;
    std::unique_ptr<IntakeCaches> _caches;
};

}  // namespace krv::live
