#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace krv {

// The whole content of a file in one sized read, or nothing when it cannot be opened or read.
// Component releases are tens of megabytes; a character-by-character read of them costs seconds.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace krv
