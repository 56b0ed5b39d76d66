#pragma once
#include <filesystem>
#include <string_view>

namespace krv {

// Replaces `target` with `content` so that a reader sees either the old file or the
// whole new one: temporary file in the same folder, write, flush, fsync, rename over the
// target, fsync the folder. Returns false (old file untouched) on any failure.
bool write_file_atomic(const std::filesystem::path& target, std::string_view content);

}  // namespace krv
