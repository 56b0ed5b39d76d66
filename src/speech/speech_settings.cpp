/*
 * Turns loosely typed stored values into flags and numbers, and limits a number before it becomes
 * an integer.
 */
#include "speech/speech_settings.h"

#include <algorithm>
#include <cmath>

namespace krv::speech {

int clamped_whole(double value, int lo, int hi, int fallback) {
    // clamp would pass NaN on to the integer conversion. Infinities need no test: within -50..50
    // they become -50 or 50.
    if (std::isnan(value)) return fallback;
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    return static_cast<int>(std::nearbyint(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi))));
}

bool json_truthy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return value.get<double>() != 0.0;
        case Json::value_t::string:
            // The text is not interpreted: "false" and "0" are both true.
            return !value.get_ref<const std::string&>().empty();
        default:
            // Arrays and objects are true when they have at least one element.
            return !value.empty();
    }
}

bool setting_flag(const StateStore& store, const std::string& key, bool fallback) {
    Json v = store.setting(key);
    if (v.is_null()) return fallback;
    return json_truthy(v);
}

double setting_number(const StateStore& store, const std::string& key, double fallback) {
    Json v = store.setting(key);
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    // Text is not parsed here, so a stored "0.5" gives the fallback, as a missing value does.
    return fallback;
}

}  // namespace krv::speech
