/*
 * Turns loosely typed JSON values into numbers, truth values and text for code that handles
 * received profiles. Numbers may also arrive as text, which is trimmed of ASCII blanks and must
 * then be a number to its last character. Failure is an empty optional, which read_action_volume
 * turns into its default.
 */
#include "net/profile_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace krv::net {

namespace {

constexpr long long LL_MAX = std::numeric_limits<long long>::max();
constexpr long long LL_MIN = std::numeric_limits<long long>::min();

std::string_view trim_ascii(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Converting a double outside the range of long long is undefined, so the limits sit at 9.2e18,
// just inside it. NaN passes both comparisons, so callers must rule it out first. A value such as
// -2.7 becomes -2.
long long saturate(double d) {
    if (d >= 9.2e18) return LL_MAX;
    if (d <= -9.2e18) return LL_MIN;
    return static_cast<long long>(std::trunc(d));
}

std::optional<long long> integer_from_text(std::string_view text) {
    text = trim_ascii(text);
    bool negative = false;
    // The sign is taken off here because from_chars reads no sign into an unsigned number; a
    // second one, as in "--5", therefore fails.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    unsigned long long magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // "12.5" stops at the dot and is refused. On overflow from_chars still moves past all the
    // digits, so a too long number gets through to the saturation below, but one with letters
    // behind it does not.
    if (end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range || magnitude > static_cast<unsigned long long>(LL_MAX)) {
        return negative ? LL_MIN : LL_MAX;
    }
    if (ec != std::errc()) return std::nullopt;
    const auto v = static_cast<long long>(magnitude);
    return negative ? -v : v;
}

}  // namespace

std::optional<long long> read_profile_integer(const Json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<unsigned long long>();
        return u > static_cast<unsigned long long>(LL_MAX) ? LL_MAX : static_cast<long long>(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return saturate(d);
    }
    // Text follows stricter rules than JSON numbers: "12.5" is no number here, while 12.5 gives
    // 12.
    if (value.is_string()) return integer_from_text(value.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<double> read_profile_decimal(const Json& value) {
    if (value.is_number()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    std::string_view text = trim_ascii(value.get_ref<const std::string&>());
    // from_chars accepts a leading minus but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double d = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::general);
    // "1e3" gives 1000 and "1,5" is refused at the comma, whatever the locale. The parser accepts
    // "inf" and "nan", hence the last test.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

bool json_truth(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<long long>() != 0;
    if (value.is_number_unsigned()) return value.get<unsigned long long>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0.0;
    // Only emptiness counts, so the texts "0" and "false" are true.
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object()) return !value.empty();
    return true;
}

// The pointer refers into obj and is valid only while obj lives unchanged.
const Json* member_of(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::string member_text_of(const Json& obj, const char* key) {
    const Json* v = member_of(obj, key);
    return v ? json_as_text(*v) : std::string();
}

int read_action_volume(const Json* value) {
    constexpr int FALLBACK = 80;
    if (!value) return FALLBACK;
    const auto v = read_profile_integer(*value);
    // Zero is tested before the clamp, so 0 gives 80 but -5 gives 0; 150 gives 100. A fraction
    // such as 0.4 is cut to 0 first and so gives 80 as well.
    if (!v || *v == 0) return FALLBACK;
    return static_cast<int>(std::clamp<long long>(*v, 0, 100));
}

}  // namespace krv::net
