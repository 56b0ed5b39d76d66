/*
 * Reads a PNG with libpng's simplified API in two steps on one open file: the header, which gives
 * the size, then the pixels into a buffer sized from it.
 */
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/utf8_path.h"
#include "triggers/rgba_image.h"

namespace krv {

std::optional<RgbaImage> decode_png_rgba(const std::filesystem::path& path) {
    // Opened here, not by libpng, whose narrow file name would miss non-ASCII names on Windows.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_c_file(path, "rb"), &std::fclose);
    if (!file) return std::nullopt;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file.get())) return std::nullopt;
    // Set between the two steps, because the first fills in the file's own format and the second
    // converts to this one.
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // With 16384 a side at most, the buffer stays within 16384 * 16384 * 4 bytes, 1 GiB.
    if (out.width <= 0 || out.height <= 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        return std::nullopt;
    }
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

}  // namespace krv
