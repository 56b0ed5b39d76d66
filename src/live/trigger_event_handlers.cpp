/*
 * Turns a room's gifts, likes, follows, shares and subscriptions into work for the rest of the
 * program, dropping repeats on the way. Each handler asks the gate first, then identifies the
 * viewer and consults the shared intake caches. Gifts and likes go to the sinks' queues with a
 * waiting time; the other three post a UI task that logs a line and fires a trigger. Checking a
 * cache also records the event, so the order of the checks decides which rejected events leave a
 * trace.
 */
#include "live/trigger_event_handlers.h"

#include "core/text_fold.h"
#include "live/event_identity.h"
#include "state/records.h"

namespace krv::live {

namespace {

// Seconds in which the same count from the same viewer for the same gift is taken as a repeat.
constexpr double BURST_S = 0.25;
constexpr double SINGLE_GIFT_S = 0.2;
constexpr double FOLLOW_WINDOW_S = 4.0;
constexpr double SHARE_WINDOW_S = 1.5;

// Only a real boolean false counts; null or the number 0 does not.
bool is_false(const Value& v) {
    return v.is_bool() && !v.as_bool();
}

// Gifts of type 1 are streakable: only the final update of a running combo passes.
bool streak_still_running(const Value& event, const Value& gift) {
    // Read in turn: most gifts carry the first.
    const Value* type_v = &gift.get("type");
    if (type_v->is_null()) type_v = &gift.get("gift_type");
    if (type_v->is_null()) type_v = &gift.get("info").get("type");
    // A type that is missing or not a number lets the gift pass as not streakable.
    if (type_v->is_null() || type_v->to_int() != 1) return false;
    const Value& streaking = event.get("streaking");
    if (streaking.is_bool() && streaking.as_bool()) return true;
    if (streaking.is_null()) {
        const Value& event_end = event.get("repeat_end");
        const Value& end = event_end.is_null() ? gift.get("repeat_end") : event_end;
        // Used only when "streaking" is absent. The end mark may be true or 1; anything else, a
        // missing mark included, means the combo still runs. So a type 1 gift with repeat_end 0 is
        // held back and one with repeat_end 1 passes.
        const bool ended = (end.is_bool() && end.as_bool()) || (end.is_number() && end.to_real() == 1.0);
        return !ended;
    }
    return false;
}

std::string gift_viewer_key(const Value& event, const std::string& display_id) {
    // Names and ids inside the user object win over ids on the event itself. If the chosen text is
    // blank after trimming, the display id stands in.
    const Value& v = present_or(first_present(event.get("user"), {"unique_id", "uniqueId", "username", "display_id",
                                                                  "displayId", "user_id", "userId"}),
                                [&]() -> const Value& {
                                    return first_present(event, {"user_id", "userId"});
                                });
    std::string key = v.present() ? v.trimmed_text() : std::string();
    return key.empty() ? display_id : key;
}

// A value as the signature spells it: "None" for null, else its text.
void append_flag_text(std::string& out, const Value& v) {
    if (v.is_null()) {
        out += "None";
    } else if (v.is_text()) {
        out += v.text_view();
    } else {
        out += v.to_text();
    }
}

}  // namespace

long long get_subscription_month(const Value& event) {
    auto m = first_present(event, {"sub_month", "subMonth"}).to_int();
    // A missing, unreadable, zero or negative month becomes 0, which the caller takes as nothing
    // to print.
    return m && *m > 0 ? *m : 0;
}

void TriggerEventHandlers::on_gift(const Value& event) {
    if (!_gate.current()) return;
    const Value& gift = event.get("gift");
    // Leaves before a cache is touched, so the updates of a running combo cannot make its final
    // one look like a repeat.
    if (streak_still_running(event, gift)) return;
    const double now = _p.clock.now();
    const Value& id_v = present_or(first_present(event, {"id", "msg_id", "message_id"}), [&]() -> const Value& {
        return first_present(event.get("common"), {"msg_id", "msgId"});
    });
    const std::string event_id = id_v.present() ? id_v.trimmed_text() : std::string();
    // True means the id was already recorded. An event without an id skips this and relies on the
    // signature and time checks below.
    if (!event_id.empty() && _p.intake.with_caches([&](IntakeCaches& c) {
            return c._gift_last_processed_ids.accept_and_record(event_id, now);
        })) {
        return;
    }
    const Value& name_v = gift.get("name");
    std::string gift_name = name_v.is_null() ? std::string() : name_v.to_text();
    const Value& gid = first_present(gift, {"id", "gift_id"});
    std::string gift_id = gid.present() ? gid.to_text() : std::string();
    ViewerInfo viewer = safe_user_info(event);
    std::string viewer_key = gift_viewer_key(event, viewer.user_id);
    const long long count =
        present_or(gift.get("repeat_count"), [&]() -> const Value& { return event.get("repeat_count"); })
            .to_int()
            .value_or(1);
    const Value& gift_total = gift.get("total_count");
    const Value& total_v = gift_total.is_null() ? event.get("total_count") : gift_total;
    const std::optional<long long> total = total_v.is_null() ? std::nullopt : total_v.to_int();
    // Comes after the id is recorded but before the combo caches, so a viewer outside the scope
    // leaves no combo entry.
    if (!AudienceScopes(_p.store).user_matches_gift_scope(viewer.user_obj)) return;

    std::string normalized;
    // The gift id is preferred, then the normalized name, then the raw one. This is a view into
    // one of those strings, so none may be moved away before combo_key is built.
    std::string_view identity = gift_id;
    if (identity.empty()) identity = normalized = _p.gifts.normalize_gift_name(gift_name);
    if (identity.empty()) identity = gift_name;
    // Both keys are built in place: one allocation each instead of a chain of temporaries.
    std::string combo_key;
    combo_key.reserve(viewer_key.size() + 1 + identity.size());
    combo_key.append(viewer_key).append(1, '|').append(identity);
    const Value& gift_end = gift.get("repeat_end");
    const Value& repeat_end = gift_end.is_null() ? event.get("repeat_end") : gift_end;
    const bool open = is_false(repeat_end);
    // A zero or negative count is treated as one gift.
    const long long event_count = std::max(1LL, count);
    std::string signature;
    signature.reserve(combo_key.size() + 48);
    // Viewer "ann" with gift id "77", count 3 and neither a total nor an end mark gives
    // "ann|77|3|None|None". A changed count, total or end mark makes a new signature.
    signature.append(combo_key).append(1, '|');
    signature += std::to_string(count);
    signature += '|';
    if (total) {
        signature += std::to_string(*total);
    } else {
        signature += "None";
    }
    signature += '|';
    append_flag_text(signature, repeat_end);

    enum class Outcome { drop, total, plain };
    // All checks and updates of the combo state happen in one with_caches call; the report is
    // queued after it.
    const Outcome outcome = _p.intake.with_caches([&](IntakeCaches& c) {
        if (!event_id.empty() && c._gift_event_ids.accept_and_record(event_id, now)) return Outcome::drop;
        if (c._gift_sig_cache.accept_and_record(signature, now)) return Outcome::drop;
        if (total && *total > 0) {
            // A positive total overwrites the last event but leaves "processed" alone, so an entry
            // can exist with nothing processed yet.
            c._gift_seen.try_emplace(combo_key).first->event = {now, *total};
            return Outcome::total;
        }
        // One look-up: a new key's zero entry never counts as seen.
        auto [seen, new_combo] = c._gift_seen.try_emplace(combo_key);
        // Catches repeats whose signature differs, for example in the end mark. Count 5 at 10.00 s
        // drops another 5 at 10.20 s, but not at 10.30 s. A dropped repeat does not move the
        // recorded time.
        if (!new_combo && now - seen->event.time < BURST_S && seen->event.count == event_count) {
            return Outcome::drop;
        }
        seen->event = {now, event_count};
        GiftSeen& last = seen->processed;
        // event_count is at least 1, so a zero here can only mean that this key has not been
        // processed before.
        if (last.count == 0) {
            // Counts the keys with a processed gift, once when an entry gets its first.
            ++c._gift_processed_keys;
        } else if (now - last.time < SINGLE_GIFT_S && last.count == 1 && event_count == 1) {
            // Matters when a total came between two single gifts: it replaced the event's count,
            // so the burst check above no longer matches.
            return Outcome::drop;
        }
        last = {now, event_count};
        return Outcome::plain;
    });
    if (outcome == Outcome::drop) return;
    LiveGiftReport r;
    // The texts are not read again: moved into the report.
    r.gift_name = std::move(gift_name);
    r.viewer_id = std::move(viewer.user_id);
    r.gift_id = std::move(gift_id);
    r.stable_user = std::move(viewer_key);
    r.event_hits = 1;
    if (outcome == Outcome::total) {
        r.event_total = total;
        r.cumulative = true;
        r.wait = open ? GIFT_TOTAL_OPEN_WAIT_S : GIFT_WAIT_S;
    } else {
        r.event_count = event_count;
        // An open combo or a count above one is reported as a running count, a lone gift as a
        // plain one.
        r.cumulative = open || event_count > 1;
        r.wait = open ? GIFT_COMBO_OPEN_WAIT_S : GIFT_WAIT_S;
    }
    _p.sinks.queue_gift(r);
}

void TriggerEventHandlers::on_like(const Value& event) {
    if (!_gate.current()) return;
    const ViewerInfo viewer = safe_user_info(event);
    // Unlike for gifts, the scope is checked before the message id is recorded.
    if (!AudienceScopes(_p.store).user_matches_like_scope(viewer.user_obj)) return;
    const std::string key = get_stable_user_key(event, viewer, viewer.user_id);
    const std::string message_id = get_event_message_id(event);
    const double now = _p.clock.now();
    // Likes without a message id cannot be recognised as repeats and all go on.
    if (!message_id.empty() &&
        _p.intake.with_caches([&](IntakeCaches& c) { return c._like_event_ids.accept_and_record(message_id, now); })) {
        return;
    }
    long long batch = first_present(event, {"count", "like_count", "likeCount"}).to_int().value_or(0);
    // A like event stands for at least one like, even when its count is missing or not positive.
    if (batch <= 0) batch = 1;
    const long long total = first_present(event, {"total", "total_like_count", "totalLikeCount"}).to_int().value_or(0);
    _p.sinks.queue_like(viewer.user_id, key, batch, std::max(0LL, total), LIKE_WAIT_S);
}

// The task runs later and holds references to the logs and sinks, so both must outlive the UI
// queue's tasks. The trigger is kept as a bare pointer and must name a string that lasts as long.
void TriggerEventHandlers::_post_log_and_trigger(EventLog log, std::string line, const char* trigger,
                                                 std::string user) {
    // One task for both, in the order two tasks in a row would run, with the texts moved in:
    // a task and two copies fewer per event.
    _p.ui.post_ui([&logs = _p.logs, &sinks = _p.sinks, log, line = std::move(line), trigger, user = std::move(user)] {
        logs.append(log, line);
        sinks.handle_simple_trigger(trigger, user);
    });
}

void TriggerEventHandlers::on_follow(const Value& event) {
    if (!_gate.current()) return;
    ViewerInfo viewer = safe_user_info(event);
    const std::string& user = viewer.user_id;
    const std::string key = get_stable_user_key(event, viewer, user);
    const double now = _p.clock.now();
    if (_p.intake.with_caches(
            [&](IntakeCaches& c) { return seen_recent_event(c._follow_recent, key, now, FOLLOW_WINDOW_S); }))
        return;
    // "user" refers into viewer, so the line has to be built before user_id is moved out below.
    std::string line = user + ": Takip x1";
    _post_log_and_trigger(EventLog::follow, std::move(line), TRIGGER_FOLLOW, std::move(viewer.user_id));
}

void TriggerEventHandlers::on_share(const Value& event) {
    if (!_gate.current()) return;
    ViewerInfo viewer = safe_user_info(event);
    const std::string& user = viewer.user_id;
    const std::string key = get_stable_user_key(event, viewer, user);
    const std::string message_id = get_event_message_id(event);
    const double now = _p.clock.now();
    // A message id identifies the share exactly. Without one, the viewer's key and a window of 1.5
    // seconds decide, so two quick shares count once.
    const bool duplicate = _p.intake.with_caches([&](IntakeCaches& c) {
        return message_id.empty() ? seen_recent_event(c._share_recent, key, now, SHARE_WINDOW_S)
                                  : c._share_event_ids.accept_and_record(message_id, now);
    });
    if (duplicate) return;
    std::string line = user + ": Paylaşım x1";
    _post_log_and_trigger(EventLog::share, std::move(line), TRIGGER_SHARE, std::move(viewer.user_id));
}

void TriggerEventHandlers::process_subscription_event(const Value& event) {
    if (!_gate.current()) return;
    const double now = _p.clock.now();
    ViewerInfo viewer = safe_user_info(event);
    const std::string& user = viewer.user_id;
    const std::string key = get_stable_user_key(event, viewer, user);
    if (_p.intake.is_duplicate_subscription_event(event, key, now)) return;
    // Raised only after the duplicate check, and read in the same call, so the line shows this
    // subscription's own number. With total 12 and month 3, "ann" gets "ann: Abone +1 | Toplam
    // Abone 12 | Abonelik Ayı 3".
    const long long total = _p.intake.with_caches([](IntakeCaches& c) { return ++c._sub_total_count; });
    std::string line = user + ": Abone +1 | Toplam Abone " + std::to_string(total);
    if (const long long month = get_subscription_month(event); month > 0)
        line += " | Abonelik Ayı " + std::to_string(month);
    _post_log_and_trigger(EventLog::sub, std::move(line), TRIGGER_SUBSCRIBE, std::move(viewer.user_id));
}

}  // namespace krv::live
