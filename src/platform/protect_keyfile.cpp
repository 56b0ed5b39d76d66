/*
 * Keeps a 32-byte random key in a file that belongs to the current user. An existing file is
 * checked and read; otherwise a new key is written in full to a temporary file, synced and only
 * then linked to its final name. When linking does not succeed, the key already under that name is
 * read instead, so programs that start together end up with one key.
 */
#include "platform/protect.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace krv::platform {
namespace {

bool read_exact(int fd, unsigned char* out, std::size_t n) {
    std::size_t got = 0;
    // read may return fewer bytes than asked, so the loop goes on until n; an early end of file
    // fails.
    while (got < n) {
        const ssize_t r = ::read(fd, out + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    unsigned char extra = 0;
    return ::read(fd, &extra, 1) == 0;  // a longer file is not our key
}

bool write_all(int fd, const unsigned char* data, std::size_t n) {
    std::size_t put = 0;
    while (put < n) {
        const ssize_t w = ::write(fd, data + put, n - put);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        put += static_cast<std::size_t>(w);
    }
    return ::fsync(fd) == 0;
}

std::optional<SecretKey> read_key(const std::filesystem::path& key_file) {
    const int fd = ::open(key_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    SecretKey key{};
    // Checked on the open descriptor, so the file examined is the one read, even if the path is
    // replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    // Mode 0644 & 077 gives 044, so the file is narrowed; 0600 gives 0 and is left alone.
    if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0600) == 0;
    ok = ok && read_exact(fd, key.data(), key.size());
    ::close(fd);
    if (!ok) {
        sodium_memzero(key.data(), key.size());
        return std::nullopt;
    }
    return key;
}

}  // namespace

std::optional<SecretKey> load_or_create_key_file(const std::filesystem::path& key_file) {
    if (sodium_init() < 0) return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(key_file.parent_path(), ec);
    if (std::filesystem::exists(key_file, ec)) return read_key(key_file);

    // Made beside the target and linked into place, so a second program starting at the
    // same time either wins or reads the winner's key; nobody sees a half-written file.
    const auto temp = key_file.parent_path() / (key_file.filename().string() + ".tmp" + std::to_string(::getpid()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
    SecretKey key{};
    randombytes_buf(key.data(), key.size());
    const bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, key.data(), key.size());
    ::close(fd);
    // link fails if the name exists, where rename would replace another program's key.
    const bool linked = written && ::link(temp.c_str(), key_file.c_str()) == 0;
    ::unlink(temp.c_str());
    if (linked) return key;
    sodium_memzero(key.data(), key.size());
    return read_key(key_file);
}

}  // namespace krv::platform
#endif
