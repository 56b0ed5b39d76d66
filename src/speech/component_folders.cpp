#include "speech/component_folders.h"

namespace krv::speech {

std::filesystem::path voxora_install_folder(const AppPaths& paths) {
    return paths.app_data_dir / "voxora";
}

std::vector<std::filesystem::path> voxora_search_folders(const AppPaths& paths) {
    return {voxora_install_folder(paths), paths.program_dir};
}

}  // namespace krv::speech
