#pragma once
#include <QPixmap>
#include <map>
#include <string>
#include <tuple>

#include "triggers/gift_images.h"

namespace krv::ui {

// The catalogue's resized gift images as pixmaps, converted once per file and size, so
// re-filtering a picker or rebuilding a row touches neither the decoder nor the converter.
// UI thread only.
class GiftPixmaps {
public:
    explicit GiftPixmaps(GiftImageCache& images) : _images(images) {}

    // Null when the image cannot be had (the failure is not remembered: a later call retries).
    const QPixmap* pixmap(const std::string& file_name, int width, int height);

private:
    GiftImageCache& _images;
    std::map<std::tuple<std::string, int, int>, QPixmap> _pixmaps;
};

}  // namespace krv::ui
