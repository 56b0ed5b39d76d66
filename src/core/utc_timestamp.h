#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krv {

// A moment in UTC written as ISO 8601 to the second: "2027-03-01T00:00:00Z".
std::string utc_timestamp_text(std::int64_t unix_seconds);

// Reads exactly that form back (seconds since the epoch); nothing for any other text or an
// impossible date.
std::optional<std::int64_t> parse_utc_timestamp(std::string_view text);

}  // namespace krv
