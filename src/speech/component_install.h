#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace krv::speech {

// The installation metadata beside the library; it records the installed version.
inline constexpr const char* COMPONENT_METADATA_FILE = "voxora.json";
inline constexpr const char* PREVIOUS_SUFFIX = ".previous";

// Installs a verified component file into `folder`: the library and then its metadata, each
// replaced atomically (temporary file, fsync, rename). The copy that was there is kept as
// "*.previous" until the program has loaded the new one (finish_component_install). The
// folder's history records the version and marks the new copy as untried first. Throws
// std::runtime_error with a Turkish message; on failure the old copy stays in place.
void install_component(const std::filesystem::path& folder, std::string_view library_bytes, const std::string& version);

// After a reload: the new copy loaded (`keep_new`) removes the kept copy; otherwise the kept
// copy goes back in place, or, when none was kept, the new copy is removed. Never throws.
void finish_component_install(const std::filesystem::path& folder, bool keep_new);

}  // namespace krv::speech
