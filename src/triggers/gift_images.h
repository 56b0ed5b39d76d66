#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "triggers/gift_catalogue.h"
#include "triggers/rgba_image.h"

namespace krv {

// Gift images resized for the mapping rows (28x28) and the gift picker (20x20), decoded
// once per file and size. UI thread only; the cache is never emptied.
class GiftImageCache {
public:
    using Decoder = std::function<std::optional<RgbaImage>(const std::filesystem::path&)>;

    explicit GiftImageCache(const GiftCatalogue& catalogue, Decoder decoder = decode_png_rgba);

    // Exactly width x height, or null (no such file, unreadable image); a failure is not cached.
    std::shared_ptr<const RgbaImage> get_gift_image(const std::string& file_name, int width, int height);

private:
    const GiftCatalogue& _catalogue;
    Decoder _decode;
    std::map<std::tuple<std::string, int, int>, std::shared_ptr<const RgbaImage>> _gift_img_cache;
};

}  // namespace krv
