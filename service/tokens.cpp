/*
 * Makes transfer codes and session tokens from libsodium's random bytes, checks the form of a code
 * and hashes tokens for storage. sodium_init() must have run first; the constructors of
 * SessionStore and ProfileStore call it.
 */
#include "service/tokens.h"

#include <sodium.h>

#include <array>

namespace krv::service {

namespace {

constexpr std::string_view CODE_SYMBOLS = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
static_assert(CODE_SYMBOLS.size() == 32);
constexpr std::string_view CODE_PREFIX = "KRV-";

std::string to_hex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex also writes a closing zero byte, so 32 bytes need room for 65 characters; the
    // extra one is then removed.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

}  // namespace

std::string make_transfer_code() {
    std::array<unsigned char, 12> random{};
    randombytes_buf(random.data(), random.size());
    std::string code(CODE_PREFIX);
    for (std::size_t i = 0; i < random.size(); ++i) {
        // Dashes go in before symbols 4 and 8, giving three groups of four: 4 prefix characters,
        // 12 symbols and 2 dashes make 18.
        if (i > 0 && i % 4 == 0) code += '-';
        code += CODE_SYMBOLS[random[i] % 32];  // 32 divides 256: no bias
    }
    return code;
}

bool is_transfer_code(std::string_view text) {
    if (text.size() != 18 || !text.starts_with(CODE_PREFIX)) return false;
    for (std::size_t i = CODE_PREFIX.size(); i < text.size(); ++i) {
        // After the prefix the text repeats in fives, four symbols and a dash, so offsets 4 and 9
        // must be dashes.
        bool dash_place = (i - CODE_PREFIX.size()) % 5 == 4;
        if (dash_place ? text[i] != '-' : CODE_SYMBOLS.find(text[i]) == std::string_view::npos) return false;
    }
    return true;
}

std::string make_session_token() {
    std::array<unsigned char, 32> random{};
    randombytes_buf(random.data(), random.size());
    return to_hex(random.data(), random.size());
}

std::string token_digest(std::string_view token) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return to_hex(digest.data(), digest.size());
}

}  // namespace krv::service
