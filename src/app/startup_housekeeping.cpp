#include "app/startup_housekeeping.h"

#include "core/atomic_file.h"
#include "speech/component_folders.h"
#include "speech/component_install.h"
#include "triggers/resource_report.h"

namespace krv {

void StartupHousekeeping::remove_interrupted_saves() const {
    const auto voxora_dir = speech::voxora_install_folder(_paths);
    remove_atomic_write_leftovers({_paths.state_file, _paths.signin_file, speech::voxora_library_path(voxora_dir),
                                   voxora_dir / speech::COMPONENT_METADATA_FILE});
}

void StartupHousekeeping::report(const GiftCatalogue& gifts, const speech::VoxoraComponent& voxora) const {
    report_resources(_diagnostics, _paths, gifts);
    speech::report_voice_component(_diagnostics, voxora);
}

}  // namespace krv
