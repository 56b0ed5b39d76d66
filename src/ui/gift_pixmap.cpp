#include "ui/gift_pixmap.h"

#include <QImage>

namespace krv::ui {

QPixmap gift_pixmap(const std::shared_ptr<const RgbaImage>& image) {
    if (!image || !image->valid()) return {};
    // QImage only borrows the pixels; copy() takes them over before the image can go away.
    const QImage view(image->pixels.data(), image->width, image->height, image->width * 4, QImage::Format_RGBA8888);
    return QPixmap::fromImage(view.copy());
}

}  // namespace krv::ui
