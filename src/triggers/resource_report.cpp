#include "triggers/resource_report.h"

#include "core/utf8_path.h"
#include "sound/sound_library.h"

namespace krv {

void report_resources(const Log& diagnostics, const AppPaths& paths, const GiftCatalogue& gifts) {
    const Log log = diagnostics.area("KRV APP");
    log.line("resource folder: " + path_to_utf8(paths.resource_dir));
    // Counted by the folder each image is actually read from, in the catalogue's folder order;
    // the catalogue counted them when it listed the folders.
    std::string images = "gift images: " + std::to_string(gifts.gift_entries().size());
    const char* sep = " (";
    const auto& served = gifts.images_served_by_dir();
    for (std::size_t d = 0; d < served.size() && d < gifts.gift_dirs().size(); ++d) {
        if (served[d] == 0) continue;
        images += sep + path_to_utf8(gifts.gift_dirs()[d]) + ": " + std::to_string(served[d]);
        sep = ", ";
    }
    log.line(images + (*sep == ',' ? ")" : ""));
    const std::filesystem::path pack = paths.resource_dir / "KRV vantro sesler";
    log.line("sound pack: " + std::to_string(sound::count_sound_files(pack)) + " files in " + path_to_utf8(pack));
}

}  // namespace krv
