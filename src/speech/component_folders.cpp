/*
 * Works out from the application's paths where the voice component and its update tool are looked
 * for, and writes the start-up line on the loaded copy.
 */
#include "speech/component_folders.h"

#include "speech/component_update.h"
#include "speech/voxora_loader.h"

namespace krv::speech {

namespace fs = std::filesystem;

fs::path voxora_install_folder(const AppPaths& paths) {
    return paths.app_data_dir / "voxora";
}

std::vector<fs::path> voxora_search_folders(const AppPaths& paths) {
    return {voxora_install_folder(paths), paths.program_dir, installed_lib_dir(paths.program_dir) / "voxora"};
}

fs::path voxora_update_tool(const AppPaths& paths) {
    const fs::path beside = paths.program_dir / UPDATE_TOOL_NAME;
    const fs::path installed = installed_lib_dir(paths.program_dir) / UPDATE_TOOL_NAME;
    std::error_code ec;
    // These overloads of exists return false instead of throwing when a path cannot be examined,
    // so such a path counts as absent.
    if (!fs::exists(beside, ec) && fs::exists(installed, ec)) return installed;
    return beside;
}

void report_voice_component(const Log& diagnostics, const VoxoraComponent& voxora) {
    diagnostics.area("KRV APP").line(
        "voice component: " +
        (voxora.present() ? voxora.version_text() + " from " + voxora.loaded_folder().string() : "not found"));
}

}  // namespace krv::speech
