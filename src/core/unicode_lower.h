#pragma once
#include <utf8proc.h>

#include <string>
#include <string_view>

// Needs utf8proc at link time, as every area of the core has it; the voice component, which
// links no utf8proc, does not include this header.
namespace krv {

// Every character in its simple Unicode lower case, one for one, by the default mapping and
// not the Turkish one ("I" -> "i", "Şelale" -> "şelale"); invalid bytes become U+FFFD.
inline std::string unicode_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            // ASCII, the common case (key names, most file names), without decoding.
            out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte));
            ++i;
            continue;
        }
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t read = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                                 static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
        if (read <= 0) {
            cp = 0xFFFD;
            read = 1;
        }
        utf8proc_uint8_t buf[4];
        utf8proc_ssize_t written = utf8proc_encode_char(utf8proc_tolower(cp), buf);
        if (written <= 0) written = utf8proc_encode_char(0xFFFD, buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(written));
        i += static_cast<std::size_t>(read);
    }
    return out;
}

}  // namespace krv
