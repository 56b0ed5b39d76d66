#pragma once
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/event_logs.h"
#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "state/records.h"
#include "triggers/gift_trigger.h"
#include "triggers/pending_table.h"

namespace krv {

inline constexpr double DEFAULT_GIFT_WAIT_S = 0.9;

// One gift report as the gift and comment handlers pass it.
struct GiftReport {
    std::string gift_name;
    std::string viewer_id;
    Json gift_id;             // null, "" or 0: none
    std::string stable_user;  // "": the viewer id
    long long chat_count = 0;
    long long event_count = 0;
    long long event_hits = 0;
    Json event_total;  // null: none; a value that is not a whole number is ignored
    bool cumulative = false;
    double wait = DEFAULT_GIFT_WAIT_S;
};

// A gift report whose id is already text and whose total is already a whole number, as the
// live handlers derive them; the texts are borrowed for the call.
struct GiftReportView {
    std::string_view gift_name;
    std::string_view viewer_id;
    std::string_view gift_id;      // "" or "0": none
    std::string_view stable_user;  // "": the viewer id
    long long chat_count = 0;
    long long event_count = 0;
    long long event_hits = 0;
    std::optional<long long> event_total;
    bool cumulative = false;
    double wait = DEFAULT_GIFT_WAIT_S;
};

struct PendingGift {
    std::string gift_name;
    std::string gift_id;  // "": none
    std::string user_id;
    long long chat_count = 0;
    long long event_count = 0;
    long long event_hits = 0;
    std::optional<long long> event_total;
    bool is_cumulative = false;
};

// The gift id as text when one is given (non-empty, non-zero); else "".
std::string gift_id_text(const Json& gift_id);
// "{stable user or viewer id, trimmed}|{gift id, else normalised name, else name}"
std::string pending_gift_key(const GiftReport& report);
std::string pending_gift_key(const GiftReportView& report);
// A whole number read from a JSON value (integers, integral floats, integer texts).
std::optional<long long> json_whole_number(const Json& value);

// Merges gift reports per viewer and gift and counts each once its reports have been quiet,
// against what this connection already counted for that viewer and gift.
class GiftAggregator {
public:
    GiftAggregator(Scheduler& scheduler, UiPoster& ui, const std::atomic<bool>& app_closing, EventLogs& logs,
                   GiftTrigger& trigger);

    // Connection runner thread.
    void _queue_pending_gift(const GiftReport& report);
    // The same merge for a report already read: no JSON values and no copies of its texts.
    void _queue_pending_gift_view(const GiftReportView& report);
    void _schedule_pending_gift_finalize(const std::string& key, double delay = DEFAULT_GIFT_WAIT_S) {
        _pending.schedule(key, delay);
    }
    // UI thread.
    void _finalize_pending_gift(const std::string& key);

    // Stopping all runtime activity and shut-down: pending gifts are dropped uncounted.
    void discard_pending() { _pending.discard_all(); }
    // A connection start: no pending gifts, a new baseline, new totals.
    void reset_for_connection();

    std::size_t pending_count() const { return _pending.size(); }
    const std::map<std::string, long long>& confirmed_totals() const { return _gift_confirmed_totals; }

private:
    EventLogs& _logs;
    GiftTrigger& _trigger;
    PendingTable<PendingGift> _pending;
    std::map<std::string, long long> _gift_confirmed_totals;
};

}  // namespace krv
