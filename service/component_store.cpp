/*
 * Publishes signed releases of the voice component into a folder and reads them back. The library
 * is stored under its own SHA-256 and the manifest carries that hash, which leads a reader from
 * the manifest to the file. The manifest is written last, so it is the step that makes a release
 * current. The command function creates keys or publishes, and turns exceptions into exit status
 * 1.
 */
#include "service/component_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <stdexcept>

#include "core/atomic_file.h"
#include "core/file_bytes.h"
#include "core/utc_timestamp.h"
#include "speech/component_manifest.h"
#include "speech/voxora_loader.h"

namespace krv::service {

namespace fs = std::filesystem;

namespace {

// Key files end with the newline that write_secret_key() adds; signing gets the key without it.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// The text becomes a file name in file(), so the exact length and lower-case hex digits also keep
// slashes and dots out of the path.
bool is_sha256(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The secret key file is created for its owner only, and never replaced.
void write_secret_key(const fs::path& path, const std::string& key) {
    // O_EXCL makes the call fail when the file exists, so an earlier key is not overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string() + " (it must not exist yet)");
    const std::string line = key + "\n";
    // A short write counts as a failure, and fsync comes before the public key is printed.
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::string ComponentStore::publish(const fs::path& library, const std::string& version,
                                    const fs::path& secret_key_file, const std::string& file_name, int valid_days) {
    // Size, hash and stored copy all come from this one read, so they agree even if the library
    // changes meanwhile.
    const auto bytes = read_file_bytes(library);
    if (!bytes || bytes->empty()) throw std::runtime_error("cannot read the component " + library.string());
    const auto key = read_file_bytes(secret_key_file);
    if (!key) throw std::runtime_error("cannot read the signing key " + secret_key_file.string());
    speech::ComponentManifest manifest;
    manifest.version = version;
    manifest.file = file_name.empty() ? library.filename().string() : file_name;
    manifest.size = bytes->size();
    manifest.sha256 = speech::sha256_hex(*bytes);
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // The 64-bit factor keeps the product from overflowing an int at large day counts. 90 days add
    // 7,776,000 seconds; 0 days expire at the moment of publishing.
    manifest.expires = utc_timestamp_text(now.count() + std::int64_t{valid_days} * 24 * 3600);
    const std::string document = speech::sign_manifest(manifest, trimmed(*key));

    std::error_code ec;
    fs::create_directories(_folder / "files", ec);
    // If storing the library fails, the manifest is not attempted and the previous one stays
    // current. `ec` is not examined; these writes decide the outcome.
    if (!write_file_atomic(_folder / "files" / manifest.sha256, *bytes) ||
        !write_file_atomic(_folder / "manifest.json", document)) {
        throw std::runtime_error("cannot write into " + _folder.string());
    }
    return document;
}

std::optional<std::string> ComponentStore::manifest() const {
    return read_file_bytes(_folder / "manifest.json");
}

std::optional<std::string> ComponentStore::file(const std::string& sha256) const {
    if (!is_sha256(sha256)) return std::nullopt;
    return read_file_bytes(_folder / "files" / sha256);
}

int run_component_command(const CommandLine& command, std::ostream& out, std::ostream& err) {
    const auto& w = command.words;
    const auto& c = command.config;
    try {
        if (w.size() == 2 && w[1] == "keygen" && !c.signing_key_path.empty()) {
            const auto keys = speech::make_publisher_keys();
            // The secret key is stored first: if that throws, no public key is printed.
            write_secret_key(c.signing_key_path, keys.secret_key);
            out << keys.public_key << '\n';
            return 0;
        }
        if (w.size() == 2 && w[1] == "publish" && !c.signing_key_path.empty() && !c.publish_file.empty() &&
            !c.publish_version.empty()) {
            ComponentStore store(c.components_dir);
            // The manifest gets the file name the loader uses, whatever the published file is
            // called.
            store.publish(c.publish_file, c.publish_version, c.signing_key_path,
                          speech::voxora_library_path("").filename().string(), c.publish_valid_days);
            out << "voxora " << c.publish_version << " published in " << c.components_dir << ", valid for "
                << c.publish_valid_days << " days\n";
            return 0;
        }
    } catch (const std::exception& e) {
        err << "krv-service: " << e.what() << '\n';
        return 1;
    }
    err << USAGE;
    return 2;
}

}  // namespace krv::service
