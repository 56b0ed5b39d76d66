#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krv::speech {

// The release of one voice component file, as its publisher signs it (docs/component-update.md).
struct ComponentManifest {
    std::string name = "voxora";
    std::string version;  // e.g. "7.2.9"
    std::string file;     // the library's file name on the target system, e.g. "libvoxora.so"
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
    // The moment (UTC, "2027-03-01T00:00:00Z") after which the manifest is no longer
    // accepted, so that an older signed release cannot be served again for ever.
    std::string expires;
};

inline constexpr const char* MANIFEST_FORMAT = "krv-component-manifest-1";
inline constexpr std::uint64_t MANIFEST_MAX_FILE_BYTES = 256ull * 1024 * 1024;
// The served manifest document itself is small; a larger answer is not read.
inline constexpr std::size_t MANIFEST_MAX_DOCUMENT_BYTES = 1024 * 1024;
// How long a published manifest is accepted unless the publisher says otherwise.
inline constexpr int MANIFEST_DEFAULT_VALID_DAYS = 90;
inline constexpr const char* MANIFEST_EXPIRED_ERROR = "Güncelleme bilgisi süresi dolmuş.";
// Where the maker's service keeps the signed manifest and the files (by their SHA-256).
inline constexpr const char* MANIFEST_PATH = "/vantro/voxora/manifest.json";
inline constexpr const char* COMPONENT_FILES_PATH = "/vantro/voxora/files/";

// The manifest's own text (the bytes that are signed), members in a fixed order.
std::string manifest_text(const ComponentManifest& manifest);

// The served document: the manifest text and its detached Ed25519 signature. The secret key
// is libsodium's 64-byte form, Base64-encoded; throws std::invalid_argument when it is not one.
std::string sign_manifest(const ComponentManifest& manifest, std::string_view secret_key_b64);
// The same for a manifest text given as it is.
std::string sign_manifest_text(const std::string& text, std::string_view secret_key_b64);

// Checks a served document against the publisher's public key (Base64 of 32 bytes) and reads
// the manifest it carries. Nothing, with the reason in `error` (Turkish, for the user), when
// the document is malformed, the signature does not hold or a field is missing or unsafe
// (a manifest without its expiry among them).
std::optional<ComponentManifest> verify_manifest(std::string_view document, std::string_view public_key_b64,
                                                 std::string& error);

// Whether the manifest's expiry has been reached at `now` (seconds since the epoch).
bool manifest_expired(const ComponentManifest& manifest, std::int64_t now);

// Whether `bytes` are the file the manifest describes (size, then SHA-256); the reason in `error`.
bool file_matches_manifest(std::string_view bytes, const ComponentManifest& manifest, std::string& error);

std::string sha256_hex(std::string_view bytes);

// A new publisher key pair, both Base64 (public 32 bytes, secret 64 bytes).
struct PublisherKeys {
    std::string public_key;
    std::string secret_key;
};
PublisherKeys make_publisher_keys();

}  // namespace krv::speech
