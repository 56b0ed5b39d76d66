#pragma once
#include "core/app_paths.h"
#include "core/log.h"
#include "speech/voxora_loader.h"
#include "triggers/gift_catalogue.h"

namespace krv {

// The start-up steps that only look after files and report on them, kept out of the
// composition root: what interrupted saves left behind goes before the state is read, and
// the found resources are reported once everything is loaded.
class StartupHousekeeping {
public:
    // speech_temp_dir: where the voice's temporary MP3 files go.
    StartupHousekeeping(const AppPaths& paths, Log diagnostics, std::filesystem::path speech_temp_dir)
        : _paths(paths), _diagnostics(std::move(diagnostics)), _speech_temp_dir(std::move(speech_temp_dir)) {}

    // Removes what writes killed half way left behind, our own temporaries only: those of the
    // saved files, of sound copies and received sounds in the user sound folder, and the
    // voice's MP3 files.
    void remove_interrupted_saves() const;
    // The [KRV APP] lines on the resource folder, gift images, sound pack and voice component.
    void report(const GiftCatalogue& gifts, const speech::VoxoraComponent& voxora) const;

private:
    const AppPaths& _paths;
    Log _diagnostics;
    std::filesystem::path _speech_temp_dir;
};

}  // namespace krv
