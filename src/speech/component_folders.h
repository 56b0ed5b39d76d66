#pragma once
#include <filesystem>
#include <vector>

#include "core/app_paths.h"

namespace krv::speech {

// The app-data folder the component update installs into.
std::filesystem::path voxora_install_folder(const AppPaths& paths);

// Every folder that may hold a copy of the voice component, in order of preference for an
// equal version: the updated copy, then the one shipped with the program.
std::vector<std::filesystem::path> voxora_search_folders(const AppPaths& paths);

}  // namespace krv::speech
