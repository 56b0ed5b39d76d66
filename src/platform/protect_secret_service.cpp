/*
 * Keeps one random SecretKey in the desktop's Secret Service, stored as Base64 text under a schema
 * and a purpose attribute. A lookup comes first, and only when it finds nothing is a new key
 * drawn, stored and returned. Failures come back as an empty optional, which is also the only
 * answer in a build without KRV_HAVE_LIBSECRET.
 */
#include "platform/protect.h"

#ifdef KRV_HAVE_LIBSECRET
#include <libsecret/secret.h>
#include <sodium.h>

#include <cstring>

namespace krv::platform {
namespace {

const SecretSchema* key_schema() {
    // The entry with the null name ends the attribute list.
    static const SecretSchema schema = {
        "com.korvane.vantro.UserKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

constexpr const char* PURPOSE = "signin-password-key";

// Decoding fails on text that is too long for the key; the length check turns away text that is
// too short.
std::optional<SecretKey> decode_key(const char* b64) {
    SecretKey key{};
    std::size_t len = 0;
    if (sodium_base642bin(key.data(), key.size(), b64, std::strlen(b64), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        len != key.size())
        return std::nullopt;
    return key;
}

}  // namespace

std::optional<SecretKey> load_or_create_secret_service_key() {
    if (sodium_init() < 0) return std::nullopt;
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(key_schema(), nullptr, &error, "purpose", PURPOSE, nullptr);
    // After a failed lookup a key may still exist, and storing a new one would replace it.
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    if (found) {
        auto key = decode_key(found);
        secret_password_free(found);
        return key;
    }
    SecretKey key{};
    randombytes_buf(key.data(), key.size());
    std::string b64(sodium_base64_ENCODED_LEN(key.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), key.data(), key.size(), sodium_base64_VARIANT_ORIGINAL);
    const gboolean stored = secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT, "KRV VANTRO PC",
                                                       b64.c_str(), nullptr, &error, "purpose", PURPOSE, nullptr);
    sodium_memzero(b64.data(), b64.size());
    if (error) g_error_free(error);
    // A key that was not stored would be gone after this run, along with whatever was sealed with
    // it.
    if (!stored) {
        sodium_memzero(key.data(), key.size());
        return std::nullopt;
    }
    return key;
}

}  // namespace krv::platform

#else

namespace krv::platform {
std::optional<SecretKey> load_or_create_secret_service_key() {
    return std::nullopt;
}
}  // namespace krv::platform

#endif
