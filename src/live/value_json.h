#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

#include "live/event_value.h"

namespace krv::live {

// The JSON encoding of live event values used by the relay protocol:
// - a JSON object is an object whose attributes are its members, in order;
// - an object whose only member is "$map" holding an object is a plain key-value map;
// - an object with a member "$dict" holding an object offers conversion to that plain map;
//   "$dict" itself is not an attribute;
// - arrays are lists; strings, numbers, booleans and null are themselves.
using WireJson = nlohmann::ordered_json;

// Decoding never fails: whatever does not fit the rules above is read literally, and arrays or
// objects nested deeper than JSON_MAX_DEPTH (core/json_read.h) read as null.
Value value_from_json(const WireJson& j);
// Parses text and decodes it; throws nlohmann::json::parse_error on text that is not JSON and
// std::invalid_argument on text nested deeper than JSON_MAX_DEPTH.
Value value_from_json_text(std::string_view text);

// The inverse, used by the simulator and by tests: value_from_json(value_to_json(v))
// gives back an equal value.
WireJson value_to_json(const Value& v);

}  // namespace krv::live
