#pragma once
// A fresh folder under the system's temporary folder for one test, removed with what it holds
// when the test is done. Portable: the tests are also built for Windows.
#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace krv::testing {

// Creates a new, empty folder named after the tag and a random part, so test processes running
// side by side never share one; the caller removes it.
inline std::filesystem::path make_temp_folder(const std::string& tag = "test") {
    namespace fs = std::filesystem;
    static thread_local std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path dir = base / ("krv-" + tag + "-" + std::to_string(random() % 0xFFFFFFFFFFull));
        std::error_code ec;
        if (fs::create_directory(dir, ec)) return dir;
        if (ec && ec != std::errc::file_exists) throw fs::filesystem_error("cannot create a test folder", dir, ec);
    }
    throw std::runtime_error("no free name for a test folder under " + base.string());
}

// The folder for as long as the object lives.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "test") : path(make_temp_folder(tag)) {}
    ~TempFolder() {
        std::error_code ec;  // a file a test left open (Windows) must not fail the test
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path operator/(const std::filesystem::path& name) const { return path / name; }

    const std::filesystem::path path;
};

}  // namespace krv::testing
