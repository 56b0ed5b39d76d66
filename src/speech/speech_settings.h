#pragma once
#include <string>

#include "state/state_store.h"

namespace krv::speech {

// Settings read the way the chat-reading parts read them: a missing (or null) value means
// the default; a flag is true when its value is truthy (true, non-zero, non-empty).
bool setting_flag(const StateStore& store, const std::string& key, bool fallback);
double setting_number(const StateStore& store, const std::string& key, double fallback);

bool json_truthy(const Json& value);

}  // namespace krv::speech
