#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/app_paths.h"

namespace krv::sound {

// Where sound files live, and which names exist. Nothing is cached: every call looks at
// the folders afresh. Safe to call from any thread (it only reads the file system).
class SoundLibrary {
public:
    using CurrentDir = std::function<std::filesystem::path()>;

    // current_dir: the working directory, asked on each call (the process's by default).
    explicit SoundLibrary(const AppPaths& paths, CurrentDir current_dir = {});

    // The user sound folder, created when missing (a failure to create it is ignored).
    std::filesystem::path get_sound_dir() const;
    // The user sound folder without touching the disk.
    const std::filesystem::path& user_sound_dir() const { return _user_sound_dir; }

    // In lookup order, a folder equal to an earlier one dropped: the pack and "ses-efektler"
    // in the resource folder, the pack beside the program, in the working directory and in
    // the program's parent folder, and last the user sound folder.
    std::vector<std::filesystem::path> get_sound_dirs() const;

    // Every accepted name once (first sighting wins), ordered by its lower-cased form with
    // ties in discovery order; exactly {"Ses Yok"} when there is none.
    std::vector<std::string> get_sound_files() const;

    // The file of that name in the first folder holding it: a pack file shadows a user file.
    std::optional<std::filesystem::path> resolve_sound_path(const std::string& name) const;

private:
    std::filesystem::path _program_dir;
    std::filesystem::path _resource_dir;
    std::filesystem::path _user_sound_dir;
    CurrentDir _current_dir;
};

// Accepted sound files (regular files) directly in `dir`; 0 when it cannot be listed.
std::size_t count_sound_files(const std::filesystem::path& dir);

}  // namespace krv::sound
