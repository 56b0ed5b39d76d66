#pragma once
#include <string>

#include "state/state_store.h"

namespace krv::speech {

// Settings read the way the chat-reading parts read them: a missing (or null) value means
// the default; a flag is true when its value is truthy (true, non-zero, non-empty).
bool setting_flag(const StateStore& store, const std::string& key, bool fallback);
double setting_number(const StateStore& store, const std::string& key, double fallback);

bool json_truthy(const Json& value);

// A stored number as a whole number within lo..hi: limited while still a floating value (so
// 1e30 or -1e30 never reaches an integer conversion), then rounded, halves to the even
// neighbour; a value that is not a number (NaN) gives `fallback`.
int clamped_whole(double value, int lo, int hi, int fallback);

}  // namespace krv::speech
