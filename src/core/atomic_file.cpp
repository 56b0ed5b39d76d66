#include "core/atomic_file.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <system_error>

#include "core/leftover_files.h"
#include "core/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace krv {

namespace {

constexpr std::string_view TEMP_MARK = ".tmp-";

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
    std::random_device rd;
    std::uniform_int_distribution<unsigned> dist(0, 0xFFFFFF);
    std::filesystem::path name = ".";
    name += target.filename();
    name += std::string(TEMP_MARK) + std::to_string(dist(rd));
    return target.parent_path() / name;
}

}  // namespace

std::filesystem::path resolve_file_links(const std::filesystem::path& target) {
    // Bounded like the system's own lookup, so a loop of links ends.
    constexpr int MAX_LINKS = 40;
    std::filesystem::path file = target;
    for (int i = 0; i < MAX_LINKS; ++i) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(file, ec)) break;
        const std::filesystem::path next = std::filesystem::read_symlink(file, ec);
        if (ec) break;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return file;
}

bool is_atomic_write_temporary(const std::filesystem::path& name, const std::filesystem::path& target_name) {
    const std::string text = path_to_utf8(name);
    const std::string prefix = "." + path_to_utf8(target_name) + std::string(TEMP_MARK);
    if (target_name.empty() || text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    const std::string_view number = std::string_view(text).substr(prefix.size());
    return number.size() <= 8 && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::size_t remove_atomic_write_leftovers(const std::vector<std::filesystem::path>& targets,
                                          std::chrono::seconds min_age) {
    // Targets that share a folder (the state and sign-in files) are looked for in one listing.
    std::map<std::filesystem::path, std::vector<std::filesystem::path>> names_by_folder;
    for (const std::filesystem::path& target : targets) {
        // A linked file's temporaries are made beside the file the link names.
        const std::filesystem::path file = resolve_file_links(target);
        names_by_folder[file.parent_path()].push_back(file.filename());
    }
    std::size_t removed = 0;
    for (const auto& folder_names : names_by_folder) {
        // A plain reference: clang 14 cannot capture a structured binding in a lambda.
        const std::vector<std::filesystem::path>& names = folder_names.second;
        removed += remove_stale_files(
            folder_names.first,
            [&](const std::filesystem::path& name) {
                return std::any_of(names.begin(), names.end(), [&](const auto& target_name) {
                    return is_atomic_write_temporary(name, target_name);
                });
            },
            min_age);
    }
    return removed;
}

#ifdef _WIN32
bool write_file_atomic(const std::filesystem::path& link, std::string_view content) {
    const auto target = resolve_file_links(link);
    const auto tmp = temporary_beside(target);
    HANDLE h = CreateFileW(tmp.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
              written == content.size() && FlushFileBuffers(h);
    CloseHandle(h);
    if (ok) {
        ok = MoveFileExW(tmp.wstring().c_str(), target.wstring().c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) DeleteFileW(tmp.wstring().c_str());
    return ok;
}
#else
namespace {

// The owner's bits only; a file the user made narrower keeps that.
mode_t private_mode_for(const std::filesystem::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & (S_IRUSR | S_IWUSR);
    return S_IRUSR | S_IWUSR;
}

}  // namespace

bool write_file_atomic(const std::filesystem::path& link, std::string_view content) {
    // Renaming over a link would replace the link: the file it names is replaced instead.
    const auto target = resolve_file_links(link);
    const auto tmp = temporary_beside(target);
    const mode_t mode = private_mode_for(target);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return false;
    // The umask may not widen or narrow it: the mode is exactly the one chosen.
    bool ok = ::fchmod(fd, mode) == 0;
    const char* p = content.data();
    std::size_t left = content.size();
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename is durable only once the folder itself is on disk.
    int dfd =
        ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
#endif

}  // namespace krv
