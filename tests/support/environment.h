#pragma once
// Sets or removes an environment variable for the tests, with a UTF-8 value on every system
// (Windows keeps its environment in UTF-16, which is what the program reads there).
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <filesystem>
#endif

namespace krv::test {

inline void set_env(const std::string& name, const std::string& utf8_value) {
#ifdef _WIN32
    const auto wide = [](const std::string& s) {
        return std::filesystem::path(std::u8string(s.begin(), s.end())).wstring();
    };
    _wputenv_s(wide(name).c_str(), wide(utf8_value).c_str());
#else
    ::setenv(name.c_str(), utf8_value.c_str(), 1);
#endif
}

inline void unset_env(const std::string& name) {
#ifdef _WIN32
    set_env(name, "");  // an empty value removes it on Windows
#else
    ::unsetenv(name.c_str());
#endif
}

}  // namespace krv::test
