#pragma once
#include <filesystem>
#include <string>

namespace krv {

// Where the program finds its resources and keeps its files.
struct AppPaths {
    std::filesystem::path program_dir;     // folder of the running executable
    std::filesystem::path resource_dir;    // read-only resources (icons, gift images, sound packs)
    std::filesystem::path app_data_dir;    // "Korvane": everything the program writes
    std::filesystem::path state_file;      // launcher_config.json
    std::filesystem::path signin_file;     // config.json
    std::filesystem::path user_sound_dir;  // ses-efektler

    // APPDATA (else the home folder) / "Korvane"; resources as `find_resource_dir` says, with
    // KRV_RESOURCE_DIR as the setting.
    static AppPaths from_environment();
    static AppPaths for_folders(const std::filesystem::path& program_dir, const std::filesystem::path& resource_dir,
                                const std::filesystem::path& app_data_dir);

    // Creates the app-data folder with its parents and the user sound folder; failures ignored.
    // On POSIX the app-data folder is its owner's alone (0700) and so are the files directly in
    // it (0600, a narrower mode kept), also when an earlier version made them wider.
    void create_folders() const;
};

std::filesystem::path running_program_dir();

// The program's own folders in an installed tree ({prefix}/bin/krv-vantro): read-only data
// in {prefix}/share/krv-vantro, private programs and libraries in {prefix}/lib/krv-vantro.
std::filesystem::path installed_data_dir(const std::filesystem::path& program_dir);
std::filesystem::path installed_lib_dir(const std::filesystem::path& program_dir);

// The resource folder: `setting` when not empty; else the first folder that exists of
// "resources" beside the program (a build tree) and the installed data folder; else the
// program folder.
std::filesystem::path find_resource_dir(const std::filesystem::path& program_dir, const std::filesystem::path& setting);

}  // namespace krv
