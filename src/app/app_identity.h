/*
 * Holds the program's name and version; a new version changes both the window title and the
 * Windows app id.
 */
#pragma once
#include <string>

namespace krv {

inline constexpr const char* APP_NAME = "KRV VANTRO PC";
inline constexpr const char* APP_VERSION = "1.1.13";
inline const std::string APP_WINDOW_TITLE = std::string(APP_NAME) + " • v" + APP_VERSION;
inline const std::string WINDOWS_APP_ID = std::string("Korvane.Vantro.PC.") + APP_VERSION;

}  // namespace krv
