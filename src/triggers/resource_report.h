#pragma once
#include "core/app_paths.h"
#include "core/log.h"
#include "triggers/gift_catalogue.h"

namespace krv {

// Start-up diagnostics on where the shipped resources were found, so a packaging or
// installation fault (a missing folder, images read from an unexpected place) shows in the
// program's output:
//   [KRV APP] resource folder: {dir}
//   [KRV APP] gift images: {n} ({folder}: {count}, ...)   every gift folder that served images
//   [KRV APP] sound pack: {n} files in {folder}
void report_resources(const Log& diagnostics, const AppPaths& paths, const GiftCatalogue& gifts);

}  // namespace krv
