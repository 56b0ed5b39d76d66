#pragma once
#include <string_view>

namespace krv::speech {

inline constexpr const char* VOXORA_MIN_VERSION = "7.2.8";

// Whether the installed voice component may be used: missing is not supported; a present
// component that reports no version is; otherwise its first three numbers must be at least
// 7.2.8 (missing numbers count as 0, anything after them is ignored).
bool voxora_version_is_supported(bool present, std::string_view version_text);

}  // namespace krv::speech
