/*
 * Merges the reports of one gift into a pending record and counts it when the pending table calls
 * back. JSON reports are first reduced to views, so both kinds share one merge path and one key
 * form. Finalizing takes the record out, works out how much of it is new against the confirmed
 * total of its key, and hands only that increase to the gift log and the trigger. The confirmed
 * totals outlive the pending records and last until reset_for_connection.
 */
#include "triggers/gift_aggregation.h"

#include <cmath>

#include "core/text_fold.h"
#include "triggers/gift_catalogue.h"

namespace krv {

// Zero is tested as a number first, so 0.0 counts as no id however it would be written as text.
std::string gift_id_text(const Json& gift_id) {
    if (gift_id.is_null() || gift_id.is_boolean()) return {};
    if (gift_id.is_number() && gift_id.get<double>() == 0.0) return {};
    std::string text = json_as_text(gift_id);
    if (text.empty() || text == "0") return {};
    return text;
}

namespace {

// A gift id given as text: "" and "0" are none.
std::string_view gift_id_of_text(std::string_view id) {
    return id == "0" ? std::string_view() : id;
}

// User " ann " with id "5655" gives "ann|5655"; without an id, "Heart Me" gives "ann|heartme". A
// name made only of symbols folds to nothing, so the raw name is used to keep such gifts apart.
void append_pending_gift_key(std::string& out, std::string_view user, std::string_view gift_id,
                             std::string_view gift_name) {
    out += trim(user);
    out += '|';
    if (!gift_id.empty()) {
        out += gift_id;
        return;
    }
    const std::string normalized = normalize_gift_name(gift_name);
    out += normalized.empty() ? gift_name : std::string_view(normalized);
}

std::string_view report_user(std::string_view stable_user, std::string_view viewer_id) {
    return stable_user.empty() ? viewer_id : stable_user;
}

}  // namespace

std::string pending_gift_key(const GiftReport& report) {
    std::string key;
    append_pending_gift_key(key, report_user(report.stable_user, report.viewer_id), gift_id_text(report.gift_id),
                            report.gift_name);
    return key;
}

std::string pending_gift_key(const GiftReportView& report) {
    std::string key;
    append_pending_gift_key(key, report_user(report.stable_user, report.viewer_id), gift_id_of_text(report.gift_id),
                            report.gift_name);
    return key;
}

// Stricter than json_as_integer, which would cut 2.5 to 2: here 3.0 gives 3 and 2.5 gives nothing.
std::optional<long long> json_whole_number(const Json& value) {
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (!std::isfinite(d) || std::floor(d) != d) return std::nullopt;
    }
    return json_as_integer(value);
}

// The callback captures this, so the aggregator must stay at its address while the table can call
// it.
GiftAggregator::GiftAggregator(Scheduler& scheduler, UiPoster& ui, const std::atomic<bool>& app_closing,
                               EventLogs& logs, GiftTrigger& trigger)
    : _logs(logs),
      _trigger(trigger),
      _pending(scheduler, ui, app_closing, [this](const std::string& key) { _finalize_pending_gift(key); }) {}

void GiftAggregator::_queue_pending_gift(const GiftReport& r) {
    // Kept in a named local because the view below only borrows the text.
    const std::string gift_id = gift_id_text(r.gift_id);
    _queue_pending_gift_view({.gift_name = r.gift_name,
                              .viewer_id = r.viewer_id,
                              .gift_id = gift_id,
                              .stable_user = r.stable_user,
                              .chat_count = r.chat_count,
                              .event_count = r.event_count,
                              .event_hits = r.event_hits,
                              .event_total = r.event_total.is_null() ? std::nullopt : json_whole_number(r.event_total),
                              .cumulative = r.cumulative,
                              .wait = r.wait});
}

void GiftAggregator::_queue_pending_gift_view(const GiftReportView& r) {
    const std::string_view gift_id = gift_id_of_text(r.gift_id);
    // Built in one reused buffer: most reports find their key already pending, and the table
    // copies it only for a new key.
    thread_local std::string key;
    key.clear();
    append_pending_gift_key(key, report_user(r.stable_user, r.viewer_id), gift_id, r.gift_name);
    _pending.merge(key, r.wait, [&](PendingGift& p, bool fresh) {
        // A new record takes the texts as they come, even empty; later reports replace them only
        // with non-empty ones, so a sparse report cannot erase a known name or id.
        if (fresh || !r.gift_name.empty()) set_pending_text(p.gift_name, r.gift_name);
        if (fresh || !gift_id.empty()) set_pending_text(p.gift_id, gift_id);
        if (fresh || !r.viewer_id.empty()) set_pending_text(p.user_id, r.viewer_id);
        if (p.user_id.empty()) p.user_id = "user";
        // Counts are treated as running values and keep their maximum, while hits add up: counts
        // of 3 then 5 leave 5, two reports of one hit leave 2.
        p.chat_count = std::max({p.chat_count, r.chat_count, 0LL});
        p.event_count = std::max({p.event_count, r.event_count, 0LL});
        p.event_hits += std::max(0LL, r.event_hits);
        if (r.event_total) p.event_total = std::max(p.event_total.value_or(0), *r.event_total);
        p.is_cumulative = p.is_cumulative || r.cumulative;
    });
}

void GiftAggregator::_finalize_pending_gift(const std::string& key) {
    // Taking removes the record, so a second call for the same key finds nothing and cannot count
    // it twice.
    auto pending = _pending.take(key);
    if (!pending) return;
    const PendingGift& p = *pending;
    long long& confirmed = _gift_confirmed_totals[key];
    long long delta = 0;
    // A total is measured against the baseline: totals of 5, 8 and 8 in turn yield 5, 3 and 0. A
    // lower total yields 0 and leaves the baseline where it was.
    if (p.event_total && *p.event_total > 0) {
        delta = std::max(0LL, *p.event_total - confirmed);
        if (delta > 0) confirmed = *p.event_total;
    } else if (p.is_cumulative && p.event_count > 0) {
        delta = std::max(0LL, p.event_count - confirmed);
        if (delta > 0) confirmed = p.event_count;
    } else {
        // Without a total or a cumulative count the record stands for new gifts: chat 3 and event
        // 5 yield 5, not 8, as both describe the same gift. Hits alone yield 1, however many there
        // were.
        if (p.event_count > 0) {
            delta = std::max(p.chat_count, p.event_count);
        } else if (p.chat_count > 0) {
            delta = p.chat_count;
        } else if (p.event_hits > 0) {
            delta = 1;
        }
        // Added to the baseline so that a later total does not count these again: after 5 here, a
        // total of 12 yields 7.
        if (delta > 0) confirmed = add_counts(confirmed, delta);
    }
    if (delta == 0) return;
    _logs.append(EventLog::gift, p.user_id + ": " + p.gift_name + " x" + std::to_string(delta));
    _trigger.handle_gift_trigger(p.gift_name, delta, p.user_id, p.gift_id);
}

void GiftAggregator::reset_for_connection() {
    // Pending gifts go along with the totals; one left over would be counted against an empty
    // baseline.
    _pending.discard_all();
    _gift_confirmed_totals.clear();
    _trigger.reset_for_connection();
}

}  // namespace krv
