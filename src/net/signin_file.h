#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/protect.h"

namespace krv::net {

// The remembered sign-in ("config.json"): {"email": ..., "password_protected": Base64}.
// An older file may hold the password in clear under "password"; it is still read.
inline constexpr const char* SIGNIN_EMAIL_MEMBER = "email";
inline constexpr const char* SIGNIN_PROTECTED_MEMBER = "password_protected";
inline constexpr const char* SIGNIN_CLEAR_MEMBER = "password";

struct StoredSignin {
    std::string email;
    std::string password;
    bool held_in_clear = false;  // the file must be rewritten protected
};

// nullopt when the file is missing, unreadable, not such an object, or its password
// cannot be opened by this protection (another user, another machine, altered).
std::optional<StoredSignin> read_signin_file(const std::filesystem::path& file, platform::DataProtector* protector);

// Writes the protected form whole (temporary file moved into place). Never writes the
// clear password; false when protection or the write fails.
bool write_signin_file(const std::filesystem::path& file, std::string_view email, std::string_view password,
                       platform::DataProtector& protector);

std::string to_base64(std::string_view bytes);
std::optional<std::string> from_base64(std::string_view text);

}  // namespace krv::net
