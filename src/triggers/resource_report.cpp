#include "triggers/resource_report.h"

#include <map>

#include "sound/sound_names.h"

namespace krv {

namespace fs = std::filesystem;

std::size_t count_sound_files(const fs::path& dir) {
    std::size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && sound::is_accepted_sound_name(it->path().filename().string())) ++n;
    }
    return n;
}

void report_resources(std::ostream& out, const AppPaths& paths, const GiftCatalogue& gifts) {
    out << "[KRV APP] resource folder: " << paths.resource_dir.string() << '\n';
    // Counted by the folder each image is actually read from, in the catalogue's folder order.
    std::map<fs::path, std::size_t> served;
    for (const auto& entry : gifts.gift_entries()) {
        if (auto path = gifts.resolve_gift_image_path(entry.img)) ++served[path->parent_path()];
    }
    out << "[KRV APP] gift images: " << gifts.gift_entries().size();
    const char* sep = " (";
    for (const auto& dir : gifts.gift_dirs()) {
        auto it = served.find(dir);
        if (it == served.end()) continue;
        out << sep << dir.string() << ": " << it->second;
        sep = ", ";
    }
    out << (*sep == ',' ? ")" : "") << '\n';
    const fs::path pack = paths.resource_dir / "KRV vantro sesler";
    out << "[KRV APP] sound pack: " << count_sound_files(pack) << " files in " << pack.string() << '\n' << std::flush;
}

}  // namespace krv
