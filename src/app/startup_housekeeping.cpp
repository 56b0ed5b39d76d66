/*
 * Clears out temporary files that interrupted writes left behind and, in a separate call, reports
 * on the loaded resources. Which files go is decided by their names and a minimum age. The paths
 * are held by reference, so they must outlive this object.
 */
#include "app/startup_housekeeping.h"

#include "core/atomic_file.h"
#include "core/leftover_files.h"
#include "net/profile_sounds.h"
#include "sound/sound_copy.h"
#include "speech/component_folders.h"
#include "speech/component_install.h"
#include "speech/edge_engine.h"
#include "triggers/resource_report.h"

namespace krv {

namespace {

// A younger temporary may be another running copy's write under way. Speech files live while
// they play, so theirs are left far longer.
constexpr std::chrono::seconds MIN_AGE{60};
constexpr std::chrono::seconds SPEECH_MIN_AGE{600};

}  // namespace

void StartupHousekeeping::remove_interrupted_saves() const {
    const auto voxora_dir = speech::voxora_install_folder(_paths);
    remove_atomic_write_leftovers({_paths.state_file, _paths.signin_file, speech::voxora_library_path(voxora_dir),
                                   voxora_dir / speech::COMPONENT_METADATA_FILE},
                                  MIN_AGE);
    // Two kinds of temporary share this folder with the user's own sounds: partial copies and
    // received sounds. A name that neither test accepts is left alone, whatever its age.
    remove_stale_files(
        _paths.user_sound_dir,
        [](const std::filesystem::path& name) {
            return sound::is_partial_copy_name(name) || net::is_profile_sound_temporary(name);
        },
        MIN_AGE);
    remove_stale_files(_speech_temp_dir, speech::is_speech_temporary, SPEECH_MIN_AGE);
}

void StartupHousekeeping::report(const GiftCatalogue& gifts, const speech::VoxoraComponent& voxora) const {
    report_resources(_diagnostics, _paths, gifts);
    speech::report_voice_component(_diagnostics, voxora);
}

}  // namespace krv
