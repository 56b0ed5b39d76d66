#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/ascii_text.h"

namespace krv {

namespace loopback_detail {

using Ipv4 = std::array<unsigned char, 4>;
using Ipv6 = std::array<unsigned char, 16>;

// A dotted quad as the platform's address parsers read it: four decimal parts of 0 to 255,
// without leading zeros.
inline std::optional<Ipv4> parse_ipv4(std::string_view text) {
    Ipv4 out{};
    std::size_t part = 0;
    std::size_t i = 0;
    while (true) {
        const std::size_t start = i;
        unsigned value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            if (value > 255 || i - start >= 3) return std::nullopt;
            ++i;
        }
        if (i == start || (i - start > 1 && text[start] == '0')) return std::nullopt;
        out[part++] = static_cast<unsigned char>(value);
        if (part == 4) return i == text.size() ? std::optional<Ipv4>(out) : std::nullopt;
        if (i == text.size() || text[i] != '.') return std::nullopt;
        ++i;
    }
}

inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RFC 4291 text: eight groups of up to four hex digits, one "::" for at least one group of
// zeros, the last 32 bits optionally as a dotted quad. No zone index.
inline std::optional<Ipv6> parse_ipv6(std::string_view text) {
    Ipv6 out{};
    std::size_t filled = 0;
    std::optional<std::size_t> gap;  // where "::" stands, in bytes
    std::size_t i = 0;
    if (text.substr(0, 2) == "::") {
        gap = 0;
        i = 2;
    } else if (!text.empty() && text.front() == ':') {
        return std::nullopt;
    }
    while (i < text.size()) {
        std::size_t end = text.find(':', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view group = text.substr(i, end - i);
        if (group.empty()) return std::nullopt;
        if (end == text.size() && group.find('.') != std::string_view::npos) {
            const auto v4 = parse_ipv4(group);
            if (!v4 || filled + 4 > out.size()) return std::nullopt;
            for (unsigned char b : *v4) out[filled++] = b;
            break;
        }
        if (group.size() > 4 || filled + 2 > out.size()) return std::nullopt;
        unsigned value = 0;
        for (char c : group) {
            const int digit = hex_value(c);
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        out[filled++] = static_cast<unsigned char>(value >> 8);
        out[filled++] = static_cast<unsigned char>(value & 0xFF);
        if (end == text.size()) break;
        i = end + 1;
        if (i < text.size() && text[i] == ':') {
            if (gap) return std::nullopt;
            gap = filled;
            ++i;
        } else if (i == text.size()) {
            return std::nullopt;  // a lone trailing ':'
        }
    }
    if (gap) {
        if (filled == out.size()) return std::nullopt;
        const std::size_t tail = filled - *gap;
        for (std::size_t k = 0; k < tail; ++k) {
            out[out.size() - 1 - k] = out[filled - 1 - k];
            out[filled - 1 - k] = 0;
        }
    } else if (filled != out.size()) {
        return std::nullopt;
    }
    return out;
}

}  // namespace loopback_detail

// "localhost" in any case, an IPv4 address in 127.0.0.0/8, or the IPv6 loopback "::1", bare
// or in brackets as a URL writes it ("[::1]"): where plain ws:// and http:// are allowed.
inline bool is_loopback_host(std::string_view host_text) {
    std::string host = ascii_lower(host_text);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost") return true;
    if (const auto v4 = loopback_detail::parse_ipv4(host)) return (*v4)[0] == 127;
    const auto v6 = loopback_detail::parse_ipv6(host);
    if (!v6) return false;
    for (std::size_t k = 0; k + 1 < v6->size(); ++k)
        if ((*v6)[k] != 0) return false;
    return (*v6)[15] == 1;
}

}  // namespace krv
