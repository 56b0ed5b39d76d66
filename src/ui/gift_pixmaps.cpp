/*
 * Looks a pixmap up by file name, width and height; on a miss it converts the gift image and
 * stores the result, while a failure returns null and stores nothing.
 */
#include "ui/gift_pixmaps.h"

#include <QImage>

namespace krv::ui {

const QPixmap* GiftPixmaps::pixmap(const std::string& file_name, int width, int height) {
    auto key = std::make_tuple(file_name, width, height);
    if (auto it = _pixmaps.find(key); it != _pixmaps.end()) return &it->second;
    auto image = _images.get_gift_image(file_name, width, height);
    if (!image || !image->valid()) return nullptr;
    // The wrapping QImage does not own the pixels; fromImage copies them.
    QImage wrapped(image->pixels.data(), image->width, image->height, image->width * 4, QImage::Format_RGBA8888);
    QPixmap pm = QPixmap::fromImage(wrapped);
    if (pm.isNull()) return nullptr;
    // Map nodes do not move on later insertions, so pointers handed out earlier stay valid.
    return &_pixmaps.emplace(std::move(key), std::move(pm)).first->second;
}

}  // namespace krv::ui
