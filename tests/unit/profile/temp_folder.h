/*
 * Byte-exact file helpers for tests: writing creates the parent folders first, and reading returns
 * the whole file, or an empty string when it cannot be opened.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace krv::testing {

inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace krv::testing
