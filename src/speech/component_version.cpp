#include "speech/component_version.h"

#include <array>
#include <cctype>

namespace krv::speech {

bool voxora_version_is_supported(bool present, std::string_view text) {
    if (!present) return false;
    if (text.empty()) return true;
    std::array<long, 3> v{0, 0, 0};
    std::size_t i = 0;
    for (std::size_t part = 0; part < 3 && i < text.size(); ++part) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) break;
        long n = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && n < 1'000'000) {
            n = n * 10 + (text[i++] - '0');
        }
        v[part] = n;
        if (i < text.size() && text[i] == '.') ++i;
        else break;
    }
    return v >= std::array<long, 3>{7, 2, 8};
}

}  // namespace krv::speech
