/*
 * Seals small secrets with libsodium's secretbox and chooses which protection the program uses.
 * Outside Windows the chooser tries a Secret Service key, then a key file, and wraps the first key
 * it gets in a SecretboxProtector. The source byte given to the protector is written into the
 * sealed bytes and compared on opening, so what was sealed under one source is refused under the
 * other.
 */
#include "platform/protect.h"

#include <sodium.h>

#include <cstdlib>

#include "core/utf8_path.h"

namespace krv::platform {

#ifdef _WIN32
std::unique_ptr<DataProtector> make_dpapi_protector();  // protect_windows.cpp
#endif

SecretboxProtector::SecretboxProtector(char key_source, const SecretKey& key, std::string description)
    : _key_source(key_source), _key(key), _description(std::move(description)) {
    if (sodium_init() < 0) std::abort();  // no safe way on without the crypto library
}

SecretboxProtector::~SecretboxProtector() {
    // sodium_memzero is used because a plain memset just before the object goes away may be
    // optimised out.
    sodium_memzero(_key.data(), _key.size());
}

std::optional<std::string> SecretboxProtector::protect(std::string_view clear) {
    // Layout: source byte, 24-byte nonce, 16-byte tag, then ciphertext as long as the clear text;
    // an 8-byte secret gives 49 bytes.
    std::string out(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size(), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    bytes[0] = static_cast<unsigned char>(_key_source);
    unsigned char* nonce = bytes + 1;
    // A fresh nonce per call is required since the key stays the same; it also makes two seals of
    // one text differ.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(clear.data()),
                              clear.size(), nonce, _key.data()) != 0)
        return std::nullopt;
    return out;
}

std::optional<std::string> SecretboxProtector::unprotect(std::string_view sealed) {
    constexpr std::size_t overhead = 1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // The size test must come first: it allows the read of sealed[0] and keeps the two length
    // subtractions below from wrapping. At exactly 41 bytes the clear text is empty.
    if (sealed.size() < overhead || sealed[0] != _key_source) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    const unsigned char* nonce = bytes + 1;
    const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
    const std::size_t box_len = sealed.size() - 1 - crypto_secretbox_NONCEBYTES;
    std::string clear(box_len - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), box, box_len, nonce, _key.data()) !=
        0)
        return std::nullopt;
    return clear;
}

std::unique_ptr<DataProtector> make_user_data_protector(const std::filesystem::path& app_data_dir,
                                                        const Log& diagnostics) {
    const Log log = diagnostics.area("KRV AUTH");
#ifdef _WIN32
    (void)app_data_dir;
    auto dpapi = make_dpapi_protector();
    log.line("password protection: " + dpapi->description());
    return dpapi;
#else
    if (sodium_init() < 0) {
        log.line("password protection unavailable: crypto library failed to start");
        return nullptr;
    }
    // Without a session bus the Secret Service cannot answer; asking would only wait.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus && *bus) {
        if (auto key = load_or_create_secret_service_key()) {
            auto p = std::make_unique<SecretboxProtector>(KEY_SOURCE_SECRET_SERVICE, *key, "Secret Service key");
            // The protector holds its own copy of the key, so this one is wiped at once.
            sodium_memzero(key->data(), key->size());
            log.line("password protection: " + p->description());
            return p;
        }
    }
    const auto key_file = app_data_dir / USER_KEY_FILE_NAME;
    if (auto key = load_or_create_key_file(key_file)) {
        auto p = std::make_unique<SecretboxProtector>(KEY_SOURCE_FILE, *key,
                                                      "per-user key file " + path_to_utf8(key_file) + " (0600)");
        sodium_memzero(key->data(), key->size());
        log.line("password protection: " + p->description());
        return p;
    }
    log.line("password protection unavailable: cannot use " + path_to_utf8(key_file));
    return nullptr;
#endif
}

}  // namespace krv::platform
