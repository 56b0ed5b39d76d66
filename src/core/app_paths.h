#pragma once
#include <filesystem>

namespace krv {

// Where the program finds its resources and keeps its files.
struct AppPaths {
    std::filesystem::path program_dir;   // folder of the running executable
    std::filesystem::path resource_dir;  // read-only resources (icons, gift images, sound packs)
    std::filesystem::path app_data_dir;  // "Korvane": everything the program writes
    std::filesystem::path state_file;    // launcher_config.json
    std::filesystem::path signin_file;   // config.json
    std::filesystem::path user_sound_dir;  // ses-efektler

    // APPDATA (else the home folder) / "Korvane"; resources from KRV_RESOURCE_DIR, else the
    // "resources" folder beside the program when there is one, else the program folder.
    static AppPaths from_environment();
    static AppPaths for_folders(const std::filesystem::path& program_dir, const std::filesystem::path& resource_dir,
                                const std::filesystem::path& app_data_dir);

    // Creates the app-data folder with its parents and the user sound folder; failures ignored.
    void create_folders() const;
};

std::filesystem::path running_program_dir();

}  // namespace krv
