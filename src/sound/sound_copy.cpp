/*
 * Copies a sound file so that the target name appears only once the content is complete. The bytes
 * go to a hidden partial file beside the target, get the source's timestamps, and are then moved
 * to the final name by a step that refuses to replace an existing file. A stop, an error or a
 * taken name ends with an attempt to remove the partial file.
 */
#include "sound/sound_copy.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace krv::sound {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t BLOCK_BYTES = 64 * 1024;

}  // namespace

MoveResult move_without_replacing(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the call fails when the target exists, so check and move
    // are one step.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return MoveResult::moved;
    DWORD err = GetLastError();
    return (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) ? MoveResult::target_exists : MoveResult::failed;
#else
#ifdef __linux__
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return MoveResult::moved;
    if (errno == EEXIST) return MoveResult::target_exists;
    // EINVAL and ENOSYS mean that the file system or kernel lacks this kind of rename, so the hard
    // link below is tried; other errors are final.
    if (errno != EINVAL && errno != ENOSYS) return MoveResult::failed;
#endif
    // A hard link never replaces its target either; then drop the temporary name.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno == EEXIST ? MoveResult::target_exists : MoveResult::failed;
    }
    ::unlink(from.c_str());
    return MoveResult::moved;
#endif
}

namespace {

// Access and modification times, as a plain copy with "keep timestamps" does.
void copy_timestamps(const fs::path& from, const fs::path& to) {
#if defined(__linux__)
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, to.c_str(), times, 0);
#else
    std::error_code ec;
    auto when = fs::last_write_time(from, ec);
    if (!ec) fs::last_write_time(to, when, ec);
#endif
}

// should_stop may be empty; otherwise it is asked before each block, so a stop takes effect within
// 64 KiB.
CopyResult copy_bytes(const fs::path& source, const fs::path& partial, const std::function<bool()>& should_stop) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return CopyResult::failed;
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) return CopyResult::failed;
    std::array<char, BLOCK_BYTES> block{};
    while (in) {
        if (should_stop && should_stop()) return CopyResult::stopped;
        in.read(block.data(), block.size());
        // The last read usually comes up short and sets the fail bit, yet its bytes still have to
        // be written.
        if (in.gcount() > 0) out.write(block.data(), in.gcount());
        if (!out) return CopyResult::failed;
    }
    // Reaching the end also sets the fail bit, so only bad() tells a real read error apart.
    if (in.bad()) return CopyResult::failed;
    // Closing flushes the buffered rest, so a full disk may show up only here.
    out.close();
    return out ? CopyResult::copied : CopyResult::failed;
}

}  // namespace

// "a/song.mp3" gives "a/.song.mp3.krv-part". Staying in the same folder keeps the final move
// within one file system, which rename and hard link both need.
fs::path partial_copy_path(const fs::path& target) {
    fs::path name = ".";
    name += target.filename();
    name += ".krv-part";
    return target.parent_path() / name;
}

bool is_partial_copy_name(const fs::path& name) {
    static constexpr std::string_view SUFFIX = ".krv-part";
    const std::string text = path_to_utf8(name.filename());
    // At least one character must stand between the leading dot and the suffix: ".a.krv-part"
    // matches, ".krv-part" alone does not.
    return text.size() > SUFFIX.size() + 1 && text.front() == '.' &&
           text.compare(text.size() - SUFFIX.size(), SUFFIX.size(), SUFFIX) == 0;
}

CopyResult copy_file_into_place(const fs::path& source, const fs::path& target,
                                const std::function<bool()>& should_stop) {
    std::error_code ec;
    // This early check only saves a useless copy; a target that appears during the copy is caught
    // by the move.
    if (fs::exists(target, ec)) return CopyResult::target_exists;
    const fs::path partial = partial_copy_path(target);
    CopyResult result = copy_bytes(source, partial, should_stop);
    if (result == CopyResult::copied) {
        copy_timestamps(source, partial);
        switch (move_without_replacing(partial, target)) {
            case MoveResult::moved:
                return CopyResult::copied;
            case MoveResult::target_exists:
                result = CopyResult::target_exists;
                break;
            case MoveResult::failed:
                result = CopyResult::failed;
                break;
        }
    }
    // Reusing ec keeps a failed removal from throwing or changing the result.
    fs::remove(partial, ec);
    return result;
}

}  // namespace krv::sound
