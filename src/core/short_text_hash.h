#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

namespace krv {

namespace detail {

inline std::uint64_t load_word(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint64_t load_half_word(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The high and low halves of the full product, folded: every input bit reaches the low bits
// a table index uses.
inline std::uint64_t fold_product(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 m = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(m) ^ static_cast<std::uint64_t>(m >> 64);
}

}  // namespace detail

// A hash for short texts such as live event keys, read a word at a time instead of the general
// byte hash's longer setup: 16-byte blocks, then the last 1 to 16 bytes as two words that may
// overlap.
inline std::uint32_t short_text_hash(std::string_view text) {
    constexpr std::uint64_t K0 = 0x9E37'79B9'7F4A'7C15;
    constexpr std::uint64_t K1 = 0xC2B2'AE3D'27D4'EB4F;
    constexpr std::uint64_t K2 = 0x1656'67B1'9E37'79F9;
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t h = K0 ^ n;
    for (; n > 16; p += 16, n -= 16) h = detail::fold_product(detail::load_word(p) ^ K1, detail::load_word(p + 8) ^ h);
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (n >= 8) {
        a = detail::load_word(p);
        b = detail::load_word(p + n - 8);
    } else if (n >= 4) {
        a = detail::load_half_word(p);
        b = detail::load_half_word(p + n - 4);
    } else if (n > 0) {
        const auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
        a = byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1);
    }
    h = detail::fold_product(a ^ K1, b ^ h ^ K2);
    return static_cast<std::uint32_t>(h ^ h >> 32);
}

}  // namespace krv
