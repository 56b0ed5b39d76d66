/*
 * Converts between UTF-8 text and file system paths, and opens C streams and reads environment
 * variables by such paths. On Windows everything passes through the wide API by way of two
 * conversion helpers; elsewhere the bytes are used as they are.
 */
#include "core/utf8_path.h"

#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#endif

namespace krv {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

// The first call measures, the second fills. As the length is passed explicitly, no terminating
// zero is counted: the two bytes of "ş" become one wide character. Empty text returns early
// because the system call reports a zero length as an error.
std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// The mirror of widen, with the same two calls and the same early return.
std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

}  // namespace

fs::path path_from_utf8(std::string_view text) {
    return fs::path(widen(text));
}

std::string path_to_utf8(const fs::path& path) {
    return narrow(path.native());
}

fs::path env_path(const char* name) {
    const std::wstring wide_name = widen(name);
    const wchar_t* value = _wgetenv(wide_name.c_str());
    // An unset variable gives null and a set but empty one gives "": both end as an empty path.
    return value && *value ? fs::path(value) : fs::path();
}

std::FILE* open_c_file(const fs::path& path, const char* mode) {
    const std::string_view m(mode);
    if (m.find('x') == std::string_view::npos) return _wfopen(path.c_str(), widen(mode).c_str());
    // The C runtime the program links (msvcrt) ignores "x" and would truncate an existing file:
    // the exclusive creation is asked of the system itself.
    const int fd = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | (m.find('b') != m.npos ? _O_BINARY : 0),
                          _S_IREAD | _S_IWRITE);
    // Also the outcome when the file already exists, as _O_EXCL then refuses to open it.
    if (fd < 0) return nullptr;
    // The stream gets the mode without its "x": "wbx" opens the descriptor as binary and the
    // stream with "wb".
    std::string rest;
    for (char c : m)
        if (c != 'x') rest.push_back(c);
    std::FILE* f = _wfdopen(fd, widen(rest).c_str());
    // Without a stream nothing else owns the descriptor, so it is closed here.
    if (!f) _close(fd);
    return f;
}
#else
// POSIX paths are bytes: the text is the path, unchanged both ways.
fs::path path_from_utf8(std::string_view text) {
    return fs::path(std::string(text));
}

std::string path_to_utf8(const fs::path& path) {
    return path.native();
}

fs::path env_path(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

// The mode goes to the C library unchanged, "x" included.
std::FILE* open_c_file(const fs::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}
#endif

}  // namespace krv
