#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace krv {

// 8-bit RGBA pixels, rows top to bottom, not premultiplied.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4

    bool valid() const {
        return width > 0 && height > 0 && pixels.size() == static_cast<std::size_t>(width) * height * 4;
    }
};

// Any PNG decoded to 8-bit RGBA; nothing when the file cannot be read or decoded.
std::optional<RgbaImage> decode_png_rgba(const std::filesystem::path& path);

// Resizes to exactly width x height (aspect ratio not kept) with a Lanczos-3 filter,
// widened when shrinking so every source pixel contributes. Colours are filtered
// premultiplied by alpha, so transparent pixels do not bleed their colour into edges.
RgbaImage lanczos_resize(const RgbaImage& src, int width, int height);

}  // namespace krv
