#pragma once
#include <string>
#include <string_view>

namespace krv {

// The dashboard's six read-only event logs as the core sees them. UI thread only; an
// append or clear aimed at a log that does not exist (no dashboard) does nothing.
enum class EventLog { comment, gift, like, follow, sub, share };

class EventLogs {
public:
    virtual ~EventLogs() = default;
    // Appends text and one line feed, then scrolls to the end.
    virtual void append(EventLog log, const std::string& text) = 0;
    virtual void clear(EventLog log) = 0;
};

// "{user_id}: {comment} [{tag or Herkes}] ({OKUNUR|OKUNMAZ})"
std::string comment_log_line(std::string_view user_id, std::string_view comment, std::string_view tag, bool will_read);
// "[SİSTEM] {text}"
std::string comment_system_line(const std::string& text);
// Shortens to at most max_len characters, ending in "..." when cut (limits above 3).
std::string ellipsize(const std::string& text, int max_len);

}  // namespace krv
