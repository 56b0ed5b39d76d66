#pragma once
#include <ostream>

#include "core/app_paths.h"
#include "speech/voxora_loader.h"
#include "triggers/gift_catalogue.h"

namespace krv {

// The start-up steps that only look after files and report on them, kept out of the
// composition root: what interrupted saves left behind goes before the state is read, and
// the found resources are reported once everything is loaded.
class StartupHousekeeping {
public:
    StartupHousekeeping(const AppPaths& paths, std::ostream& diagnostics) : _paths(paths), _diagnostics(diagnostics) {}

    // Removes the temporaries of saves killed half way, beside our own files only.
    void remove_interrupted_saves() const;
    // The [KRV APP] lines on the resource folder, gift images, sound pack and voice component.
    void report(const GiftCatalogue& gifts, const speech::VoxoraComponent& voxora) const;

private:
    const AppPaths& _paths;
    std::ostream& _diagnostics;
};

}  // namespace krv
