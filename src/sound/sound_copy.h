#pragma once
#include <filesystem>
#include <functional>

namespace krv::sound {

enum class MoveResult { moved, target_exists, failed };

// Renames `from` to `to` in one step, but only while `to` is free: an existing file is never
// replaced (target_exists, and `from` stays).
MoveResult move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

enum class CopyResult { copied, target_exists, stopped, failed };

// Copies `source` to `target` so that `target` either does not exist or is the whole file:
// the bytes go to a temporary name beside the target (never an accepted sound name), the
// source's timestamps are applied, and the file is moved to `target` only if that name is
// still free (an existing file is never replaced). should_stop, when given, is asked between
// blocks; a stop removes the temporary file.
CopyResult copy_file_into_place(const std::filesystem::path& source, const std::filesystem::path& target,
                                const std::function<bool()>& should_stop = {});

// The temporary name used for `target` while it is being copied.
std::filesystem::path partial_copy_path(const std::filesystem::path& target);
// Whether `name` is such a temporary name (".NAME.krv-part").
bool is_partial_copy_name(const std::filesystem::path& name);

}  // namespace krv::sound
