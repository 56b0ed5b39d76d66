#include "triggers/gift_aggregation.h"

#include <cmath>

#include "core/text_fold.h"
#include "triggers/gift_catalogue.h"

namespace krv {

std::string gift_id_text(const Json& gift_id) {
    if (gift_id.is_null() || gift_id.is_boolean()) return {};
    if (gift_id.is_number() && gift_id.get<double>() == 0.0) return {};
    std::string text = json_as_text(gift_id);
    if (text.empty() || text == "0") return {};
    return text;
}

std::string pending_gift_key(const GiftReport& report) {
    std::string user = trim(report.stable_user.empty() ? report.viewer_id : report.stable_user);
    std::string part = gift_id_text(report.gift_id);
    if (part.empty()) part = normalize_gift_name(report.gift_name);
    if (part.empty()) part = report.gift_name;
    return user + "|" + part;
}

std::optional<long long> json_whole_number(const Json& value) {
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (!std::isfinite(d) || std::floor(d) != d) return std::nullopt;
    }
    return json_as_integer(value);
}

GiftAggregator::GiftAggregator(Scheduler& scheduler, UiPoster& ui, const std::atomic<bool>& app_closing,
                               EventLogs& logs, GiftTrigger& trigger)
    : _logs(logs),
      _trigger(trigger),
      _pending(scheduler, ui, app_closing, [this](const std::string& key) { _finalize_pending_gift(key); }) {}

void GiftAggregator::_queue_pending_gift(const GiftReport& r) {
    const std::string gift_id = gift_id_text(r.gift_id);
    const auto total = r.event_total.is_null() ? std::nullopt : json_whole_number(r.event_total);
    _pending.merge(pending_gift_key(r), r.wait, [&](PendingGift& p, bool fresh) {
        if (fresh) {
            p.gift_name = r.gift_name;
            p.gift_id = gift_id;
            p.user_id = r.viewer_id;
        }
        if (!r.gift_name.empty()) p.gift_name = r.gift_name;
        if (!gift_id.empty()) p.gift_id = gift_id;
        if (!r.viewer_id.empty()) p.user_id = r.viewer_id;
        if (p.user_id.empty()) p.user_id = "user";
        p.chat_count = std::max({p.chat_count, r.chat_count, 0LL});
        p.event_count = std::max({p.event_count, r.event_count, 0LL});
        p.event_hits += std::max(0LL, r.event_hits);
        if (total) p.event_total = std::max(p.event_total.value_or(0), *total);
        p.is_cumulative = p.is_cumulative || r.cumulative;
    });
}

void GiftAggregator::_finalize_pending_gift(const std::string& key) {
    auto pending = _pending.take(key);
    if (!pending) return;
    const PendingGift& p = *pending;
    long long& confirmed = _gift_confirmed_totals[key];
    long long delta = 0;
    if (p.event_total && *p.event_total > 0) {
        delta = std::max(0LL, *p.event_total - confirmed);
        if (delta > 0) confirmed = *p.event_total;
    } else if (p.is_cumulative && p.event_count > 0) {
        delta = std::max(0LL, p.event_count - confirmed);
        if (delta > 0) confirmed = p.event_count;
    } else {
        if (p.event_count > 0) {
            delta = std::max(p.chat_count, p.event_count);
        } else if (p.chat_count > 0) {
            delta = p.chat_count;
        } else if (p.event_hits > 0) {
            delta = 1;
        }
        if (delta > 0) confirmed += delta;
    }
    if (delta == 0) return;
    _logs.append(EventLog::gift, p.user_id + ": " + p.gift_name + " x" + std::to_string(delta));
    _trigger.handle_gift_trigger(p.gift_name, delta, p.user_id, p.gift_id);
}

void GiftAggregator::reset_for_connection() {
    _pending.discard_all();
    _gift_confirmed_totals.clear();
    _trigger.reset_for_connection();
}

}  // namespace krv
