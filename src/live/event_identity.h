#pragma once
#include <string>

#include "live/event_value.h"
#include "live/viewer_info.h"

namespace krv::live {

// The text identifying one delivery of one live message (trimmed), or "" when the event
// carries none. Read from the event's own id attributes, then its `common` sub-record and
// that sub-record's map form; 0, "0", "" and false count as absent.
std::string get_event_message_id(const Value& event);

// A viewer key for de-duplication and aggregation that prefers user ids over the display
// id; never empty (the fallback is the last resort).
std::string get_stable_user_key(const Value& event, const std::string& fallback = "user");
// The same, given what safe_user_info(event) read (handlers read it anyway).
std::string get_stable_user_key(const Value& event, const ViewerInfo& viewer, const std::string& fallback);

}  // namespace krv::live
