#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace krv {

// Every text in this program is UTF-8, but a path built from a narrow string is read in the
// ANSI code page on Windows, which turns "şarkı.mp3" or "C:\Users\Çağrı" into another file.
// So every path made from a text, and every text made from a path, goes through these.

// The path named by a UTF-8 text (on Windows converted to wide; malformed bytes become U+FFFD).
std::filesystem::path path_from_utf8(std::string_view text);

// The UTF-8 text of a path, for names shown, stored, logged or handed to UTF-8 interfaces.
std::string path_to_utf8(const std::filesystem::path& path);

// An environment variable as a path (read wide on Windows); empty when unset or empty.
std::filesystem::path env_path(const char* name);

// std::fopen for a path (_wfopen on Windows, where fopen takes the ANSI code page).
std::FILE* open_c_file(const std::filesystem::path& path, const char* mode);

}  // namespace krv
