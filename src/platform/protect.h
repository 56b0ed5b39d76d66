#pragma once
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/log.h"

namespace krv::platform {

// The operating system's per-user protection for small secrets (the remembered password).
// The protected form is opaque bytes that only the same user on the same machine can open.
class DataProtector {
public:
    virtual ~DataProtector() = default;
    virtual std::optional<std::string> protect(std::string_view clear) = 0;
    // nullopt when the bytes were not made by this protection for this user, or were altered.
    virtual std::optional<std::string> unprotect(std::string_view sealed) = 0;
    // One phrase for the diagnostic line ("Secret Service key", "key file ...").
    virtual std::string description() const = 0;
};

using SecretKey = std::array<unsigned char, 32>;

// Authenticated encryption (libsodium secretbox) under one 32-byte key; the first byte of
// the sealed form names where the key lives so a key from elsewhere is never tried blindly.
class SecretboxProtector final : public DataProtector {
public:
    SecretboxProtector(char key_source, const SecretKey& key, std::string description);
    ~SecretboxProtector() override;
    std::optional<std::string> protect(std::string_view clear) override;
    std::optional<std::string> unprotect(std::string_view sealed) override;
    std::string description() const override { return _description; }

private:
    char _key_source;
    SecretKey _key;
    std::string _description;
};

inline constexpr char KEY_SOURCE_FILE = 'F';
inline constexpr char KEY_SOURCE_SECRET_SERVICE = 'S';
inline constexpr const char* USER_KEY_FILE_NAME = "user.key";

// Reads the 32-byte key file, or creates it with fresh random bytes and mode 0600 (owner
// only). A key file that others may read is narrowed to 0600 first. nullopt on failure.
std::optional<SecretKey> load_or_create_key_file(const std::filesystem::path& key_file);

// The key kept in the Secret Service (Linux keyring), made on first use; nullopt when no
// Secret Service answers or the program was built without libsecret.
std::optional<SecretKey> load_or_create_secret_service_key();

// The best protection this machine offers: DPAPI on Windows; on other systems the Secret
// Service when it answers, else the key file in app_data_dir. Writes one diagnostic line
// "[KRV AUTH] ..." naming the protection in use. nullptr only when none can be set up.
std::unique_ptr<DataProtector> make_user_data_protector(const std::filesystem::path& app_data_dir,
                                                        const Log& diagnostics);

}  // namespace krv::platform
