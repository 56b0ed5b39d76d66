#include "core/event_logs.h"

#include <string_view>

#include "core/text_fold.h"

namespace krv {

std::string comment_log_line(const std::string& user_id, const std::string& comment, const std::string& tag,
                             bool will_read) {
    // Built in one buffer: a chain of `+` makes a string per step (a line per comment).
    const std::string_view shown_tag = tag.empty() ? std::string_view("Herkes") : std::string_view(tag);
    const std::string_view verdict = will_read ? "OKUNUR" : "OKUNMAZ";
    std::string line;
    line.reserve(user_id.size() + comment.size() + shown_tag.size() + verdict.size() + 8);
    line.append(user_id).append(": ").append(comment).append(" [").append(shown_tag).append("] (");
    line.append(verdict).append(")");
    return line;
}

std::string comment_system_line(const std::string& text) { return "[SİSTEM] " + text; }

std::string ellipsize(const std::string& text, int max_len) {
    if (text.empty()) return {};
    if (max_len < 0) max_len = 0;
    const auto limit = static_cast<std::size_t>(max_len);
    if (utf8_length(text) <= limit) return text;
    if (max_len <= 3) return utf8_prefix(text, limit);
    return utf8_prefix(text, limit - 3) + "...";
}

}  // namespace krv
