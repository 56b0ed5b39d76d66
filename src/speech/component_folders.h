#pragma once
#include <filesystem>
#include <vector>

#include "core/app_paths.h"
#include "core/log.h"

namespace krv::speech {

// The app-data folder the component update installs into.
std::filesystem::path voxora_install_folder(const AppPaths& paths);

// Every folder that may hold a copy of the voice component, in order of preference for an
// equal version: the updated copy, then the one shipped with the program (beside it in a
// build tree, in the "voxora" folder of the installed library folder once installed).
std::vector<std::filesystem::path> voxora_search_folders(const AppPaths& paths);

// The update tool's program file: beside the program when it is there (a build tree), else
// in the installed library folder when it is there, else the path beside the program.
std::filesystem::path voxora_update_tool(const AppPaths& paths);

class VoxoraComponent;

// Start-up diagnostic line on the loaded copy: "[KRV APP] voice component: {version} from
// {folder}", or "[KRV APP] voice component: not found".
void report_voice_component(const Log& diagnostics, const VoxoraComponent& voxora);

}  // namespace krv::speech
