/*
 * Serves gift pictures at a requested size, going from file name to path, decoder and Lanczos
 * resize, and keeps each finished result under its name and size.
 */
#include "triggers/gift_images.h"

namespace krv {

GiftImageCache::GiftImageCache(const GiftCatalogue& catalogue, Decoder decoder)
    : _catalogue(catalogue), _decode(std::move(decoder)) {}

std::shared_ptr<const RgbaImage> GiftImageCache::get_gift_image(const std::string& file_name, int width, int height) {
    auto key = std::make_tuple(file_name, width, height);
    if (auto it = _gift_img_cache.find(key); it != _gift_img_cache.end()) return it->second;
    if (file_name.empty() || width <= 0 || height <= 0) return nullptr;
    auto path = _catalogue.resolve_gift_image_path(file_name);
    if (!path) return nullptr;
    auto decoded = _decode(*path);
    if (!decoded || !decoded->valid()) return nullptr;
    auto image = std::make_shared<const RgbaImage>(lanczos_resize(*decoded, width, height));
    // Each failure has returned by now, so a missing or unreadable file is tried again on the next
    // call.
    _gift_img_cache.emplace(std::move(key), image);
    return image;
}

}  // namespace krv
