/*
 * Builds log lines and shortens text to a character limit, with no state kept between calls.
 */
#include "core/event_logs.h"

#include <algorithm>
#include <string_view>

#include "core/text_fold.h"

namespace krv {

std::string comment_log_line(std::string_view user_id, std::string_view comment, std::string_view tag, bool will_read) {
    // Built in one buffer: a chain of `+` makes a string per step (a line per comment).
    const std::string_view pieces[] = {user_id,
                                       ": ",
                                       comment,
                                       " [",
                                       tag.empty() ? std::string_view("Herkes") : tag,
                                       "] (",
                                       will_read ? "OKUNUR" : "OKUNMAZ",
                                       ")"};
    // The exact total is summed first, so the copies below fill the buffer completely and never
    // run past it.
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string line(size, ' ');
    char* at = line.data();
    for (std::string_view piece : pieces) at = std::copy(piece.begin(), piece.end(), at);
    return line;
}

std::string comment_system_line(const std::string& text) {
    return "[SİSTEM] " + text;
}

std::string ellipsize(const std::string& text, int max_len) {
    if (text.empty()) return {};
    // A negative limit would become a huge one in the unsigned cast below and nothing would be
    // cut.
    if (max_len < 0) max_len = 0;
    const auto limit = static_cast<std::size_t>(max_len);
    if (utf8_length(text) <= limit) return text;
    // With no room for text before the dots, the cut is plain; this also keeps `limit - 3` from
    // wrapping below zero. A limit of 10 on a 12-character text keeps 7 characters plus "...".
    if (max_len <= 3) return utf8_prefix(text, limit);
    return utf8_prefix(text, limit - 3) + "...";
}

}  // namespace krv
