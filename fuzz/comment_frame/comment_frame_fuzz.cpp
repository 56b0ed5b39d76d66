// A comment as a room sends it, through what the program does with it: the relay frame decoded,
// then the comment handler with its de-duplication, the chat-reading gate, and gift announcements
// in chat through gift aggregation to the gift triggers, wired as the program wires them.
//
// Input: one settings byte, then the frame. Settings byte bits: 0 `gift_from_chat_only`,
// 1 `tts_enabled`, 2 `tts_spam_filter`, 3 `tts_read_username` ('7' sets the first three, '6'
// all but gifts from chat, '?' all four).
//
// Checked: a comment is either one gift report or at most one log line, never both; gift reports
// come only with gift announcements taken from chat; every pending gift ends once its wait is over.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/trigger_adapters.h"
#include "live/comment_handler.h"
#include "live/relay_client.h"
#include "live/viewer_info.h"
#include "speech/chat_gate.h"
#include "support/trigger_rig.h"

namespace {

using namespace krv;

class CountingLogs final : public EventLogs {
public:
    void append(EventLog log, const std::string&) override { lines += log == EventLog::comment; }
    void clear(EventLog) override {}
    long long lines = 0;
};

// The gate's decision as the program's chat reader takes it; speech goes nowhere.
class GateReader final : public live::CommentReader {
public:
    explicit GateReader(speech::ChatGate& gate) : _gate(gate) {}
    live::ChatReadingDecision evaluate(const std::string& user_id, const std::string& comment,
                                       const live::Value& user_obj, const live::RoleFlags& flags, double now,
                                       const std::string& key) override {
        auto r = _gate.evaluate_tts_message(user_id, comment, user_obj, flags, now, true, true, key);
        return {r.allowed, std::move(r.tts_text)};
    }
    double tts_enabled_at() const override { return 0.0; }
    void speak(const std::string&, double, int) override {}

private:
    speech::ChatGate& _gate;
};

// The program's report to gift aggregation, counted on its way.
class CountedChatGifts final : public live::ChatGiftReports {
public:
    explicit CountedChatGifts(GiftAggregator& gifts) : _to_aggregation(gifts) {}
    void queue_chat_gift(const std::string& gift_name, const std::string& user_id, long long chat_count,
                         double wait_s) override {
        ++reports;
        _to_aggregation.queue_chat_gift(gift_name, user_id, chat_count, wait_s);
    }
    long long reports = 0;

private:
    ChatGiftsToAggregation _to_aggregation;
};

// The program's live parts as the launcher wires them, the first 20 catalogue gifts mapped.
struct Program {
    bench::Rig rig;
    CountingLogs logs;
    CatalogueGiftNames names{rig.catalogue};
    CountedChatGifts chat_gifts{rig.chain.gifts};
    live::AudienceScopes scopes{rig.state};
    speech::ChatGate gate{rig.state, scopes, rig.clock};
    GateReader reader{gate};
    live::CommentHandler handler{{rig.state, rig.clock, rig.ui, logs, rig.chain.intake, names, chat_gifts, reader},
                                 1,
                                 rig.chain.attempt,
                                 rig.chain.listening};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Program program;
    if (size == 0) return 0;
    const unsigned flags = data[0];
    const std::string_view frame(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string reason;
    const auto message = live::parse_relay_message(frame, reason);
    if (!message || message->type != live::RelayMessage::Type::event || message->kind != live::EventKind::comment)
        return 0;

    const bool gifts_from_chat = (flags & 1u) != 0;
    program.rig.state.set_setting("gift_from_chat_only", gifts_from_chat);
    program.rig.state.set_setting("tts_enabled", (flags & 2u) != 0);
    program.rig.state.set_setting("tts_spam_filter", (flags & 4u) != 0);
    program.rig.state.set_setting("tts_read_username", (flags & 8u) != 0);

    const long long lines_before = program.logs.lines;
    const long long reports_before = program.chat_gifts.reports;
    program.rig.clock.advance(0.5);
    program.handler.on_comment(message->event);
    while (program.rig.ui.drain_pass() > 0) {
    }
    const long long lines = program.logs.lines - lines_before;
    const long long reports = program.chat_gifts.reports - reports_before;
    if (lines + reports > 1 || (reports > 0 && !gifts_from_chat)) std::abort();

    // The UI thread's part once every wait is over: pending gifts end in their triggers.
    program.rig.clock.advance(10.0);
    program.rig.scheduler.advance(0.0);
    while (program.rig.ui.drain_pass() > 0) {
    }
    if (program.rig.chain.gifts.pending_count() != 0) std::abort();
    return 0;
}
