#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace krv {

// Replaces `target` with `content` so that a reader sees either the old file or the
// whole new one: temporary file in the same folder, write, flush, fsync, rename over the
// target, fsync the folder. A symbolic link is followed: the file it names is replaced and the
// link stays. On POSIX the new file is readable by its owner alone (0600, or the narrower mode
// the replaced file had). Returns false (old file untouched) on any failure.
bool write_file_atomic(const std::filesystem::path& target, std::string_view content);

// The file `target` names once its symbolic links are followed (itself when it is none; a link
// that cannot be read ends the walk there).
std::filesystem::path resolve_file_links(const std::filesystem::path& target);

// Whether `name` is the name of a temporary file write_file_atomic makes for a target named
// `target_name` (".NAME.tmp-N").
bool is_atomic_write_temporary(const std::filesystem::path& name, const std::filesystem::path& target_name);

// A process killed while saving leaves its temporary file behind for good. Removes, beside each
// target, the temporaries of that target that were last written at least `min_age` ago (a
// younger one may be another running copy's save under way); nothing else is touched.
// Returns how many were removed; failures are ignored.
std::size_t remove_atomic_write_leftovers(const std::vector<std::filesystem::path>& targets,
                                          std::chrono::seconds min_age = std::chrono::seconds(60));

}  // namespace krv
