/*
 * Reduces a free-form version text to three numbers and compares them in order with the minimum,
 * so "7.10.0" passes although it sorts below "7.2.8" as text.
 */
#include "speech/component_version.h"

#include <algorithm>

namespace krv::speech {

namespace {
// Fits a 32-bit long, and one more digit on top of it, at most 9,999,999,999, still fits the long
// long.
constexpr long long VERSION_PART_MAX = 999'999'999;
}

VersionTuple _version_tuple(std::string_view text) {
    VersionTuple v{0, 0, 0};
    std::size_t part = 0;
    std::size_t i = 0;
    while (part < v.size() && i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        long long n = 0;
        // A run longer than any real version saturates instead of overflowing.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            n = std::min<long long>(n * 10 + (text[i] - '0'), VERSION_PART_MAX);
        }
        v[part++] = static_cast<long>(n);
    }
    return v;
}

bool voxora_version_is_supported(bool present, std::string_view text) {
    if (!present) return false;
    if (text.empty()) return true;
    return _version_tuple(text) >= VOXORA_MIN_TUPLE;
}

}  // namespace krv::speech
