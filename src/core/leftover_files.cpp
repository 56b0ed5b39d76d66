/*
 * Walks one folder without entering its subfolders, testing name, type and then age before
 * removing a file.
 */
#include "core/leftover_files.h"

namespace krv {

std::size_t remove_stale_files(const std::filesystem::path& dir,
                               const std::function<bool(const std::filesystem::path& name)>& is_leftover,
                               std::chrono::seconds min_age) {
    namespace fs = std::filesystem;
    std::size_t removed = 0;
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, so trouble with one file skips that file while a failed listing
        // ends the loop.
        std::error_code file_ec;
        if (!is_leftover(it->path().filename())) continue;
        if (!it->is_regular_file(file_ec) || file_ec) continue;
        const auto written = it->last_write_time(file_ec);
        // A write time in the future gives a negative age, so with a non-negative min_age that
        // file stays.
        if (file_ec || now - written < min_age) continue;
        if (fs::remove(it->path(), file_ec)) ++removed;
    }
    return removed;
}

}  // namespace krv
