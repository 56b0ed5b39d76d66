#pragma once
#include <string>
#include <string_view>

namespace krv {

// ASCII letters lowered, every other byte kept as it is: for schemes, host names, key names
// and file extensions, which compare without regard to ASCII case (UTF-8 passes unchanged).
inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace krv
