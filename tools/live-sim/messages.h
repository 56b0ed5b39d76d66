#pragma once
#include <string>
#include <string_view>

#include "live/live_client.h"
#include "live/value_json.h"

namespace krv::livesim {

// The relay protocol's server messages, as the text of one frame.
std::string connect_message();
std::string end_message();
std::string error_message(std::string_view code, std::string_view message);
std::string event_message(live::EventKind kind, const live::WireJson& event);

}  // namespace krv::livesim
