#pragma once
#include <optional>

#include "state/records.h"

namespace krv::net {

// Readers for received values. Integers come from JSON numbers (a fraction cut towards zero,
// out-of-range values saturated) or from text holding a whole number; decimals also from text
// holding a decimal number. Anything else is no number.
std::optional<long long> read_profile_integer(const Json& value);
std::optional<double> read_profile_decimal(const Json& value);

// The truth of a value: false, null, 0, "" and empty containers are false.
bool json_truth(const Json& value);

// The member of an object (null when missing), and the member read as text ("" when missing).
const Json* member_of(const Json& obj, const char* key);
std::string member_text_of(const Json& obj, const char* key);

// An action's volume: 0..100; missing, empty, zero or not a number gives 80.
int read_action_volume(const Json* value);

}  // namespace krv::net
