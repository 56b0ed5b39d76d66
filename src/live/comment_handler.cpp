#include "live/comment_handler.h"

#include <utf8proc.h>

#include <climits>

#include "core/text_fold.h"
#include "live/event_identity.h"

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

// Matches `\s*x\s*(\d+)\s*$` (x in either case) against cps[from..]; the count when it does.
std::optional<long long> match_count_tail(const std::vector<char32_t>& cps, std::size_t from) {
    std::size_t i = from;
    const std::size_t n = cps.size();
    while (i < n && is_unicode_space(cps[i])) ++i;
    if (i >= n || (cps[i] != U'x' && cps[i] != U'X')) return std::nullopt;
    ++i;
    while (i < n && is_unicode_space(cps[i])) ++i;
    long long count = 0;
    std::size_t digits = 0;
    while (i < n && is_decimal_digit(cps[i])) {
        const int d = digit_value(cps[i]);
        count = count > (LLONG_MAX - d) / 10 ? LLONG_MAX : count * 10 + d;
        ++digits;
        ++i;
    }
    if (digits == 0) return std::nullopt;
    while (i < n && is_unicode_space(cps[i])) ++i;
    if (i != n) return std::nullopt;
    return count;
}

std::string lower(std::string_view text) {
    std::string out;
    for (char32_t cp : utf8_decode(text)) {
        utf8_append(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
    }
    return out;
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

    // The shortest name (at least one character, never a line break) after which the rest matches.
    std::optional<long long> count;
    std::size_t name_len = 0;
    for (std::size_t len = 1; len < cps.size(); ++len) {
        if (cps[len - 1] == U'\n') break;
        count = match_count_tail(cps, len);
        if (count) {
            name_len = len;
            break;
        }
    }
    if (!count) return std::nullopt;
    const std::string name = trim(utf8_encode(std::vector<char32_t>(cps.begin(), cps.begin() + name_len)));
    if (name.empty() || *count == 0) return std::nullopt;

    const std::string norm = gifts.normalize_gift_name(name);
    if (!norm.empty()) {
        const std::vector<std::string> listed = gifts.names_by_norm(norm);
        if (!listed.empty()) return GiftAnnouncement{listed.front().empty() ? name : listed.front(), *count};
    }
    const std::string typed = lower(name);
    for (const std::string& entry_name : gifts.entry_names()) {
        if (lower(trim(entry_name)) == typed) return GiftAnnouncement{entry_name.empty() ? name : entry_name, *count};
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

    if (auto gift = _parse_gift_from_comment(comment, _p.gifts)) {
        if (setting_truthy(_p.store.setting("gift_from_chat_only"))) {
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
        const Json volume = _p.store.setting("tts_volume");
        const Json rate = _p.store.setting("tts_rate");
        _p.reader.speak(decision.tts_text, volume.is_number() ? volume.get<double>() : 0.8,
                        rate.is_number() ? static_cast<int>(rate.get<double>()) : 175);
    }
}

}  // namespace krv::live
