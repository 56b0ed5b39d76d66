#include "live/comment_handler.h"

#include <utf8proc.h>

#include <algorithm>
#include <climits>

#include "core/text_fold.h"
#include "core/unicode_lower.h"
#include "live/event_identity.h"
#include "state/setting_keys.h"

namespace krv::live {

namespace {

bool is_decimal_digit(char32_t cp) {
    if (cp < 0x80) return cp >= U'0' && cp <= U'9';  // the only ASCII decimal digits
    return utf8proc_category(static_cast<utf8proc_int32_t>(cp)) == UTF8PROC_CATEGORY_ND;
}

// Decimal digits come in runs of ten, zero first; a digit's value is its place in the run.
int digit_value(char32_t cp) {
    if (cp <= U'9') return static_cast<int>(cp - U'0');  // ASCII: the run starts at '0'
    char32_t start = cp;
    while (start > 0 && is_decimal_digit(start - 1)) --start;
    return static_cast<int>((cp - start) % 10);
}

// Where `\s*x\s*(\d+)\s*$` (x in either case) matches a suffix of cps. Blanks, x and digits
// share no character, so the match is read once from the end: the trailing blanks, the digits,
// the blanks before them and the x; it then starts anywhere in the run of blanks just before
// that x (`first` is where the run begins) and nowhere else.
struct CountTail {
    std::size_t first = 0;
    std::size_t x_at = 0;
    long long count = 0;
};
std::optional<CountTail> find_count_tail(const std::vector<char32_t>& cps) {
    std::size_t end = cps.size();
    while (end > 0 && is_unicode_space(cps[end - 1])) --end;
    std::size_t digits = end;
    while (digits > 0 && is_decimal_digit(cps[digits - 1])) --digits;
    if (digits == end) return std::nullopt;
    std::size_t x_end = digits;
    while (x_end > 0 && is_unicode_space(cps[x_end - 1])) --x_end;
    if (x_end == 0 || (cps[x_end - 1] != U'x' && cps[x_end - 1] != U'X')) return std::nullopt;
    CountTail tail;
    tail.x_at = x_end - 1;
    tail.first = tail.x_at;
    while (tail.first > 0 && is_unicode_space(cps[tail.first - 1])) --tail.first;
    for (std::size_t i = digits; i < end; ++i) {
        const int d = digit_value(cps[i]);
        tail.count = tail.count > (LLONG_MAX - d) / 10 ? LLONG_MAX : tail.count * 10 + d;
    }
    return tail;
}

bool setting_truthy(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    return (v.is_array() || v.is_object()) && !v.empty();
}

}  // namespace

std::optional<GiftAnnouncement> _parse_gift_from_comment(std::string_view text, const GiftNameLookup& gifts) {
    // The tail needs an ASCII "x", a byte no other character's UTF-8 contains: most comments
    // end here, undecoded.
    if (text.find('x') == std::string_view::npos && text.find('X') == std::string_view::npos) return std::nullopt;
    const std::vector<char32_t> cps = utf8_decode(trim(text));
    if (cps.empty()) return std::nullopt;

    // The shortest name after which the rest matches: at least one character, never a line break.
    const std::optional<CountTail> tail = find_count_tail(cps);
    if (!tail) return std::nullopt;
    const std::size_t name_len = std::max<std::size_t>(tail->first, 1);
    const auto name_end = cps.begin() + static_cast<std::ptrdiff_t>(name_len);
    if (name_len > tail->x_at || std::find(cps.begin(), name_end, U'\n') != name_end) return std::nullopt;
    const long long count = tail->count;
    const std::string name = trim(utf8_encode(std::vector<char32_t>(cps.begin(), name_end)));
    if (name.empty() || count == 0) return std::nullopt;

    const std::string norm = gifts.normalize_gift_name(name);
    if (!norm.empty()) {
        const std::vector<std::string> listed = gifts.names_by_norm(norm);
        if (!listed.empty()) return GiftAnnouncement{listed.front().empty() ? name : listed.front(), count};
    }
    const std::string typed = unicode_lower(name);
    for (const std::string& entry_name : gifts.entry_names()) {
        if (unicode_lower(trim(entry_name)) == typed)
            return GiftAnnouncement{entry_name.empty() ? name : entry_name, count};
    }
    return std::nullopt;
}

void CommentHandler::on_comment(const Value& event) {
    if (!_gate.current()) return;
    const double now = _p.clock.now();
    const std::string comment = event.get("comment").to_text();

    const ViewerInfo viewer = safe_user_info(event);
    const std::string user_key = get_stable_user_key(event, viewer, viewer.user_id);
    if (_p.intake.is_duplicate_comment_event(event, user_key, comment, now)) return;

    // Looked for only when asked for: a long comment is not read twice for nothing.
    if (setting_truthy(_p.store.setting(setting_key::GIFT_FROM_CHAT_ONLY))) {
        if (auto gift = _parse_gift_from_comment(comment, _p.gifts)) {
            _p.gift_reports.queue_chat_gift(gift->gift_name, viewer.user_id, gift->count, CHAT_GIFT_WAIT_S);
            return;
        }
    }

    // The viewer's flags already hold the user object's moderator and admin attributes (a
    // superset of what get_user_primary_tag would read from it again).
    const char* tag = viewer.role_flags.any() ? MODERATOR_TAG : "";
    const ChatReadingDecision decision =
        _p.reader.evaluate(viewer.user_id, comment, viewer.user_obj, viewer.role_flags, now, user_key);
    const bool will_read = decision.allowed && now >= _p.reader.tts_enabled_at();

    EventLogs* logs = &_p.logs;
    std::string line = comment_log_line(viewer.user_id, comment, tag, will_read);
    try {
        // Moved in: a copied const capture would be copied again as the task is moved along.
        _p.ui.post_ui([logs, line = std::move(line)] { logs->append(EventLog::comment, line); });
    } catch (...) {
        // A log line that cannot be posted is lost; the comment is still read.
    }

    if (will_read) {
        const Json volume = _p.store.setting(setting_key::TTS_VOLUME);
        const Json rate = _p.store.setting(setting_key::TTS_RATE);
        _p.reader.speak(decision.tts_text, volume.is_number() ? volume.get<double>() : 0.8,
                        rate.is_number() ? static_cast<int>(rate.get<double>()) : 175);
    }
}

}  // namespace krv::live
