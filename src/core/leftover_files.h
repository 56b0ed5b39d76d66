#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>

namespace krv {

// A process killed half way through writing a file leaves its temporary behind for good.
// Removes the regular files directly in `dir` whose names `is_leftover` recognises and that
// were last written at least `min_age` ago (a younger one may be another running copy's write
// under way); nothing else is touched. Returns how many were removed; failures are ignored.
std::size_t remove_stale_files(const std::filesystem::path& dir,
                               const std::function<bool(const std::filesystem::path& name)>& is_leftover,
                               std::chrono::seconds min_age);

}  // namespace krv
