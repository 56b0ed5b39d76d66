#pragma once
// A fresh, empty folder under the system's temporary folder, removed with all it holds when the
// object goes. Made with std::filesystem alone (no mkdtemp): the unit tests also run as Windows
// programs.
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace krv::test {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "krv-test") {
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[20];
            std::snprintf(name, sizeof name, "%08x%08x", random(), random());
            std::error_code ec;
            // create_directory is false for a folder that already exists: another name is tried.
            if (std::filesystem::create_directory(base / (prefix + "-" + name), ec)) {
                _path = base / (prefix + "-" + name);
                return;
            }
        }
        throw std::runtime_error("no temporary folder could be made under " + base.string());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace krv::test
