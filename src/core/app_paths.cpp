/*
 * Works out where the program runs, where its resources lie and where it writes, and prepares the
 * writable folders. The path set is built first, from the executable's folder and the environment,
 * without creating anything; create_folders() is the step that touches the disk. File system
 * errors on that step are swallowed, so a caller learns of a missing folder only when it uses it.
 */
#include "core/app_paths.h"

#include "core/utf8_path.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace krv {

namespace fs = std::filesystem;

fs::path running_program_dir() {
#ifdef _WIN32
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    // n counts characters without the terminator; 0 means the call failed, and the current folder
    // is used instead.
    if (n > 0) return fs::path(std::wstring(buf, n)).parent_path();
#else
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path();
#endif
    return fs::current_path();
}

fs::path installed_data_dir(const fs::path& program_dir) {
    // Resolved on the text alone, so the folder need not exist: /usr/bin gives
    // /usr/share/krv-vantro.
    return (program_dir / ".." / "share" / "krv-vantro").lexically_normal();
}

fs::path installed_lib_dir(const fs::path& program_dir) {
    return (program_dir / ".." / "lib" / "krv-vantro").lexically_normal();
}

fs::path find_resource_dir(const fs::path& program_dir, const fs::path& setting) {
    // An explicit setting wins unchecked, even when no such folder exists.
    if (!setting.empty()) return setting;
    for (const fs::path& dir : {program_dir / "resources", installed_data_dir(program_dir)}) {
        std::error_code ec;
        if (fs::is_directory(dir, ec)) return dir;
    }
    return program_dir;
}

AppPaths AppPaths::for_folders(const fs::path& program_dir, const fs::path& resource_dir,
                               const fs::path& app_data_dir) {
    AppPaths p;
    p.program_dir = program_dir;
    p.resource_dir = resource_dir;
    p.app_data_dir = app_data_dir;
    p.state_file = app_data_dir / "launcher_config.json";
    p.signin_file = app_data_dir / "config.json";
    p.user_sound_dir = app_data_dir / "ses-efektler";
    return p;
}

AppPaths AppPaths::from_environment() {
    const fs::path program = running_program_dir();
    const fs::path resources = find_resource_dir(program, env_path("KRV_RESOURCE_DIR"));
    std::error_code ec;
    fs::path base = env_path("APPDATA");
    if (base.empty()) base = env_path("HOME");
    if (base.empty()) base = fs::current_path(ec);
    return for_folders(program, resources, base / "Korvane");
}

namespace {

// The sign-in file holds the e-mail and the sealed password, the state file the user's work:
// no other local user may read them.
void keep_private(const fs::path& folder) {
#ifndef _WIN32
    std::error_code ec;
    // Closing the folder itself also shuts other users out of its subfolders, which the loop below
    // does not enter.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Separate error codes for each file keep one failure from ending the loop, whose
        // condition tests ec.
        std::error_code kind;
        // A link is left alone: what it names is not necessarily ours to change.
        if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        std::error_code ignored;
        // Bits are only taken away, never added: 0644 becomes 0600, while 0400 stays 0400.
        fs::permissions(it->path(), fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, ignored);
    }
#else
    (void)folder;
#endif
}

}  // namespace

void AppPaths::create_folders() const {
    std::error_code ec;
    fs::create_directories(app_data_dir, ec);
    fs::create_directories(user_sound_dir, ec);
    // Comes last because the folder must exist before its permissions can be set.
    keep_private(app_data_dir);
}

}  // namespace krv
