#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace krv::service {

// Addresses are compared trimmed and lower-cased, the way the program sends them.
std::string normalize_email(std::string_view email);
// The longest address a mail system accepts.
inline constexpr std::size_t MAX_EMAIL_BYTES = 254;

// At most MAX_EMAIL_BYTES, one "@" with something on both sides, no white space or control characters.
bool is_plausible_email(std::string_view normalized_email);

// How costly a stored password hash is to check. `interactive` is the service's own; `minimum`
// is for test accounts, whose sign-in should cost a test or a benchmark no time.
enum class HashStrength { interactive, minimum };

// Argon2id (libsodium's string form, at the given limits). Throws when memory fails.
std::string hash_password(std::string_view password, HashStrength strength = HashStrength::interactive);
bool verify_password(const std::string& stored_hash, std::string_view password);

}  // namespace krv::service
