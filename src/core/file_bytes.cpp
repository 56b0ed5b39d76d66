/*
 * Opens the file at its end so that the position gives its size, then rewinds and reads it whole.
 */
#include "core/file_bytes.h"

#include <fstream>

namespace krv {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    // A folder opens too, and reports a nonsense size.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    // A file that shrank after it was measured fails here instead of coming back padded with zero
    // bytes.
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

}  // namespace krv
