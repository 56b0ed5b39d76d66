#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace krv::speech {

inline constexpr const char* COMPONENT_HISTORY_FILE = "voxora-history.json";

// What the update folder remembers across installs and starts ("voxora-history.json"):
// the highest version ever installed there (no later update goes below it, even when no copy
// is loaded), whether the copy in place has yet to load once, and the files (by SHA-256)
// that failed their first load and are never installed again.
struct ComponentHistory {
    std::string highest_installed;
    bool untried = false;
    std::vector<std::string> failed_sha256;

    bool failed(const std::string& sha256) const;
    void add_failed(const std::string& sha256);
};

// A missing or unreadable file reads as an empty history.
ComponentHistory read_component_history(const std::filesystem::path& folder);
// Replaces the file atomically; false when it cannot be written.
bool write_component_history(const std::filesystem::path& folder, const ComponentHistory& history);

}  // namespace krv::speech
