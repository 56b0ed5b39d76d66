#include "triggers/resource_report.h"

#include "core/utf8_path.h"
#include "sound/sound_library.h"

namespace krv {

void report_resources(std::ostream& out, const AppPaths& paths, const GiftCatalogue& gifts) {
    out << "[KRV APP] resource folder: " << path_to_utf8(paths.resource_dir) << '\n';
    // Counted by the folder each image is actually read from, in the catalogue's folder order;
    // the catalogue counted them when it listed the folders.
    out << "[KRV APP] gift images: " << gifts.gift_entries().size();
    const char* sep = " (";
    const auto& served = gifts.images_served_by_dir();
    for (std::size_t d = 0; d < served.size() && d < gifts.gift_dirs().size(); ++d) {
        if (served[d] == 0) continue;
        out << sep << path_to_utf8(gifts.gift_dirs()[d]) << ": " << served[d];
        sep = ", ";
    }
    out << (*sep == ',' ? ")" : "") << '\n';
    const std::filesystem::path pack = paths.resource_dir / "KRV vantro sesler";
    out << "[KRV APP] sound pack: " << sound::count_sound_files(pack) << " files in " << path_to_utf8(pack) << '\n' << std::flush;
}

}  // namespace krv
