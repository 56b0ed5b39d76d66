/*
 * Signs and checks the voice component's release manifest with libsodium's Ed25519 and SHA-256.
 * Signing turns the fields into one JSON string and wraps that string, with its detached
 * signature, in an outer JSON document. Checking goes the other way in a fixed order: the key, the
 * outer shape, the signature over the carried string, and only then the inner fields and their
 * ranges. Expiry and the match with the downloaded bytes are separate calls that a caller has to
 * make on the manifest it gets back.
 */
#include "speech/component_manifest.h"

#include <sodium.h>

#include <stdexcept>

#include "core/json_read.h"
#include "core/utc_timestamp.h"

namespace krv::speech {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Callers need no set-up of their own: sodium_init returns 1 when the library is already
// initialised, and only a negative result is a failure.
void ensure_sodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string to_base64(const unsigned char* bytes, std::size_t size) {
    // The length macro counts the terminating NUL: 32 bytes give 45, of which 44 characters remain
    // after the resize.
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

// Strict Base64 of exactly `size` bytes.
std::optional<std::string> from_base64(std::string_view text, std::size_t size) {
    std::string out(size, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // Each wrong length fails in its own way: too much data overruns `out` and the call fails, too
    // little leaves `len` short, and characters after the Base64 leave `end` before the end of the
    // text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        len != size || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return out;
}

// Upper case is refused because file_matches_manifest compares this text directly with the
// lower-case output of sha256_hex.
bool is_lower_hex(std::string_view text, std::size_t size) {
    if (text.size() != size) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Digits and dots only, as a version that goes into a file and a label.
bool is_plain_version(std::string_view text) {
    // "7.2.9" passes; "7.2.9-beta" does not.
    if (text.empty() || text.size() > 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    }
    return true;
}

// A bare file name: no folder part, nothing hidden, nothing odd.
bool is_plain_file_name(std::string_view text) {
    // With separators outside the allowed set and a leading dot refused, neither "a/b" nor ".."
    // can pass.
    if (text.empty() || text.size() > 64 || text.front() == '.') return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string manifest_text(const ComponentManifest& m) {
    // The ordered type keeps members as inserted, so equal manifests give identical bytes; the
    // default nlohmann type would sort them by name.
    OrderedJson doc;
    doc["name"] = m.name;
    doc["version"] = m.version;
    doc["file"] = m.file;
    doc["size"] = m.size;
    doc["sha256"] = m.sha256;
    doc["expires"] = m.expires;
    return doc.dump();
}

std::string sign_manifest(const ComponentManifest& manifest, std::string_view secret_key_b64) {
    return sign_manifest_text(manifest_text(manifest), secret_key_b64);
}

// The text is signed byte for byte and is not parsed here, so a malformed manifest still gets a
// valid signature; its content is judged only in verify_manifest.
std::string sign_manifest_text(const std::string& text, std::string_view secret_key_b64) {
    ensure_sodium();
    const auto secret = from_base64(secret_key_b64, crypto_sign_SECRETKEYBYTES);
    if (!secret) throw std::invalid_argument("the secret key is not Base64 of a 64-byte Ed25519 key");
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         reinterpret_cast<const unsigned char*>(secret->data()));
    OrderedJson doc;
    doc["format"] = MANIFEST_FORMAT;
    // The manifest travels as a JSON string, not as a nested object: parsing the outer document
    // undoes the escaping and yields exactly the signed bytes.
    doc["manifest"] = text;
    doc["signature"] = to_base64(signature, sizeof signature);
    return doc.dump(2) + "\n";
}

std::optional<ComponentManifest> verify_manifest(std::string_view document, std::string_view public_key_b64,
                                                 std::string& error) {
    ensure_sodium();
    const auto key = from_base64(public_key_b64, crypto_sign_PUBLICKEYBYTES);
    if (!key) {
        error = "Güncelleme imza anahtarı ayarlanmamış ya da geçersiz.";
        return std::nullopt;
    }
    const auto doc = parse_json_limited(document);
    if (!doc || !doc->is_object() || doc->value("format", std::string()) != MANIFEST_FORMAT ||
        !doc->contains("manifest") || !(*doc)["manifest"].is_string() || !doc->contains("signature") ||
        !(*doc)["signature"].is_string()) {
        error = "Güncelleme bildirimi okunamadı.";
        return std::nullopt;
    }
    const std::string text = (*doc)["manifest"].get<std::string>();
    const auto signature = from_base64((*doc)["signature"].get<std::string>(), crypto_sign_BYTES);
    // The signature is checked over the string as carried, never over a re-serialised manifest, so
    // member order and spacing inside it cannot break a valid signature.
    if (!signature || crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                                  reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                                  reinterpret_cast<const unsigned char*>(key->data())) != 0) {
        error = "Güncelleme bildiriminin imzası geçersiz.";
        return std::nullopt;
    }
    // Parsed only now, so no field is read from text the publisher's key did not sign.
    const auto inner = parse_json_limited(text);
    ComponentManifest m;
    // Dereferences `inner`, so it may run only after the null and object tests that come first in
    // the && chain below.
    const auto text_field = [&](const char* name, std::string& out) {
        if (!inner->contains(name) || !(*inner)[name].is_string()) return false;
        out = (*inner)[name].get<std::string>();
        return true;
    };
    // The size must be an unsigned JSON integer: -1, 10.5 and "10" all fail here, which keeps the
    // later conversion to 64 bits exact.
    const bool shaped = inner && inner->is_object() && text_field("name", m.name) && text_field("version", m.version) &&
                        text_field("file", m.file) && text_field("sha256", m.sha256) &&
                        text_field("expires", m.expires) && inner->contains("size") &&
                        (*inner)["size"].is_number_unsigned();
    if (!shaped) {
        error = "Güncelleme bildirimi eksik ya da bozuk.";
        return std::nullopt;
    }
    m.size = (*inner)["size"].get<std::uint64_t>();
    // Correctly signed values must still be in range: the size runs from 1 to 268435456 bytes, and
    // the expiry must parse.
    if (m.name != "voxora" || !is_plain_version(m.version) || !is_plain_file_name(m.file) ||
        !is_lower_hex(m.sha256, 64) || m.size == 0 || m.size > MANIFEST_MAX_FILE_BYTES ||
        !parse_utc_timestamp(m.expires)) {
        error = "Güncelleme bildirimi geçersiz değerler içeriyor.";
        return std::nullopt;
    }
    return m;
}

// The expiry second itself already counts as expired, and so does a time that cannot be parsed.
bool manifest_expired(const ComponentManifest& manifest, std::int64_t now) {
    const auto expires = parse_utc_timestamp(manifest.expires);
    return !expires || now >= *expires;
}

bool file_matches_manifest(std::string_view bytes, const ComponentManifest& manifest, std::string& error) {
    // The size goes first because it costs nothing, while the digest has to read all the bytes.
    if (bytes.size() != manifest.size) {
        error = "İndirilen dosyanın boyutu bildirimdekiyle uyuşmuyor (" + std::to_string(bytes.size()) + " / " +
                std::to_string(manifest.size) + " bayt).";
        return false;
    }
    if (sha256_hex(bytes) != manifest.sha256) {
        error = "İndirilen dosyanın SHA-256 özeti bildirimdekiyle uyuşmuyor.";
        return false;
    }
    return true;
}

std::string sha256_hex(std::string_view bytes) {
    ensure_sodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // 32 digest bytes become 64 digits, and sodium_bin2hex also writes a NUL, which the returned
    // string leaves out.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex, crypto_hash_sha256_BYTES * 2);
}

PublisherKeys make_publisher_keys() {
    ensure_sodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    PublisherKeys keys{to_base64(pk, sizeof pk), to_base64(sk, sizeof sk)};
    // Clears the raw secret from the stack; the caller receives it only in its Base64 form.
    sodium_memzero(sk, sizeof sk);
    return keys;
}

}  // namespace krv::speech
