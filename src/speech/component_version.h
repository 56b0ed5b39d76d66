#pragma once
#include <array>
#include <string_view>

namespace krv::speech {

inline constexpr const char* VOXORA_MIN_VERSION = "7.2.8";

using VersionTuple = std::array<long, 3>;
inline constexpr VersionTuple VOXORA_MIN_TUPLE = {7, 2, 8};

// The first three runs of decimal digits anywhere in the text, filled up with 0:
// "7.2.8", "v7.2.8" and "7-2-8" give (7, 2, 8); "version 7.3" gives (7, 3, 0); "abc" (0, 0, 0).
VersionTuple _version_tuple(std::string_view text);

// Whether the installed voice component may be used: missing is not supported; a present
// component that reports no version is; otherwise its version must be at least 7.2.8.
bool voxora_version_is_supported(bool present, std::string_view version_text);

}  // namespace krv::speech
