/*
 * Brings e-mail addresses into one form, checks their shape, and hashes and verifies passwords
 * with libsodium.
 */
#include "service/credentials.h"

#include <sodium.h>

#include <stdexcept>

#include "core/text_fold.h"
#include "core/unicode_lower.h"

namespace krv::service {

std::string normalize_email(std::string_view email) {
    return unicode_lower(trim(email));
}

bool is_plausible_email(std::string_view email) {
    if (email.size() > MAX_EMAIL_BYTES) return false;
    auto at = email.find('@');
    // "@b" fails with `at` 0; "a@" fails because 1 + 1 is its size.
    if (at == std::string_view::npos || at == 0 || at + 1 == email.size()) return false;
    if (email.find('@', at + 1) != std::string_view::npos) return false;
    // Testing code points rather than bytes also catches white space outside ASCII.
    for (char32_t cp : utf8_decode(email))
        if (cp <= 0x20 || cp == 0x7f || cp == 0xFFFD || is_unicode_space(cp)) return false;
    return true;
}

std::string hash_password(std::string_view password, HashStrength strength) {
    const bool minimum = strength == HashStrength::minimum;
    char out[crypto_pwhash_STRBYTES];
    // The resulting string carries its own salt and limits, so verify_password() needs no strength
    // argument and checks hashes of both strengths.
    if (crypto_pwhash_str(out, password.data(), password.size(),
                          minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool verify_password(const std::string& stored_hash, std::string_view password) {
    return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace krv::service
