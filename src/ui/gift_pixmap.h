#pragma once
#include <QPixmap>
#include <memory>

#include "triggers/rgba_image.h"

namespace krv::ui {

// A decoded gift image as a pixmap of its own size; null for no image.
QPixmap gift_pixmap(const std::shared_ptr<const RgbaImage>& image);

}  // namespace krv::ui
