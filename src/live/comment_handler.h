#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/event_logs.h"
#include "core/ui_task_queue.h"
#include "live/attempt_gate.h"
#include "live/event_identity_intake.h"
#include "live/event_value.h"
#include "live/viewer_info.h"
#include "state/state_store.h"

namespace krv::live {

// A comment that announces a gift: "Rose x5".
struct GiftAnnouncement {
    std::string gift_name;
    long long count = 0;
    bool operator==(const GiftAnnouncement&) const = default;
};

// The gift catalogue's names as the comment handler needs them.
class GiftNameLookup {
public:
    virtual ~GiftNameLookup() = default;
    virtual std::string normalize_gift_name(std::string_view name) const = 0;
    // Names of the entries listed under a normalised name, in catalogue order (empty when none).
    virtual std::vector<std::string> names_by_norm(const std::string& norm) const = 0;
    // Names of every catalogue entry, in catalogue order.
    virtual std::vector<std::string> entry_names() const = 0;
};

// Gift aggregation, for gifts announced in chat.
class ChatGiftReports {
public:
    virtual ~ChatGiftReports() = default;
    // A report with no gift id, the viewer as stable user and the announced count as chat count.
    virtual void queue_chat_gift(const std::string& gift_name, const std::string& user_id, long long chat_count,
                                 double wait_s) = 0;
};

// Chat reading as the comment handler uses it.
struct ChatReadingDecision {
    bool allowed = false;
    std::string tts_text;
};
class CommentReader {
public:
    virtual ~CommentReader() = default;
    virtual ChatReadingDecision evaluate(const std::string& user_id, const std::string& comment, const Value& user_obj,
                                         const RoleFlags& role_flags, double now, const std::string& spam_user_key) = 0;
    // When chat reading was last switched on (0.0 when never since start).
    virtual double tts_enabled_at() const = 0;
    virtual void speak(const std::string& text, double volume, int rate) = 0;
};

inline constexpr double CHAT_GIFT_WAIT_S = 1.2;

// "name x count" with the name as short as possible; the name must be a catalogue gift.
std::optional<GiftAnnouncement> _parse_gift_from_comment(std::string_view text, const GiftNameLookup& gifts);

// Handles the room's comments for one connection attempt, on the connection runner thread:
// drops repeated deliveries, turns gift announcements into gift reports when asked to, logs
// every other comment with the chat-reading decision and hands readable ones to speech.
class CommentHandler {
public:
    struct Deps {
        const StateStore& store;
        const Clock& clock;
        UiPoster& ui;
        EventLogs& logs;  // UI thread only: reached through `ui`
        EventIntake& intake;
        const GiftNameLookup& gifts;
        ChatGiftReports& gift_reports;
        CommentReader& reader;
    };

    // `attempt` is the connection attempt this handler belongs to; it acts only while that
    // attempt is current and the connection is listening.
    CommentHandler(Deps deps, long long attempt, const std::atomic<long long>& connect_attempt,
                   const std::atomic<bool>& listening)
        : _p(deps), _gate(attempt, connect_attempt, listening) {}

    void on_comment(const Value& event);

private:
    Deps _p;
    AttemptGate _gate;
};

}  // namespace krv::live
