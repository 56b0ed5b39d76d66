/*
 * Resizes an RGBA image with a three-lobe Lanczos filter in two passes, first along the rows and
 * then down the columns. make_taps works out the weights once per axis, and both passes apply them
 * as plain weighted sums. Colours are multiplied by alpha beforehand and divided by it at the end,
 * so the hidden colour of transparent pixels does not bleed into visible edges. Values stay in
 * floating point between the passes and are rounded only when written out.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "triggers/rgba_image.h"

namespace krv {

namespace {

constexpr double LOBES = 3.0;

double sinc(double x) {
    // The limit of sin(px)/px at zero; the division below would give NaN there.
    if (x == 0.0) return 1.0;
    double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos(double x) {
    return std::abs(x) < LOBES ? sinc(x) * sinc(x / LOBES) : 0.0;
}

// Weights of the source samples for each output position along one axis.
struct Taps {
    std::vector<int> first;
    std::vector<std::vector<double>> weights;
};

Taps make_taps(int src_len, int dst_len) {
    Taps taps;
    double scale = static_cast<double>(src_len) / dst_len;
    // Shrinking widens the filter so that every source sample still counts, while enlarging keeps
    // it at three samples each side. From 100 to 20, scale is 5 and support 15, so output 0 is
    // centred at 2.5 and reads samples 0 to 17.
    double stretch = std::max(1.0, scale);
    double support = LOBES * stretch;
    for (int i = 0; i < dst_len; ++i) {
        double centre = (i + 0.5) * scale;
        int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        int hi = std::min(src_len, static_cast<int>(std::ceil(centre + support)));
        std::vector<double> w;
        double sum = 0.0;
        for (int s = lo; s < hi; ++s) {
            double v = lanczos((s + 0.5 - centre) / stretch);
            w.push_back(v);
            sum += v;
        }
        // Makes the weights add up to 1, so a window cut off at the image edge does not darken or
        // brighten the result.
        if (sum != 0.0) {
            for (auto& v : w) v /= sum;
        }
        taps.first.push_back(lo);
        taps.weights.push_back(std::move(w));
    }
    return taps;
}

std::uint8_t to_byte(double v) {
    // The filter has negative lobes, so a sum can fall below 0 or exceed 255; without the clamp
    // the cast would wrap around.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

RgbaImage lanczos_resize(const RgbaImage& src, int width, int height) {
    RgbaImage out;
    if (!src.valid() || width <= 0 || height <= 0) return out;
    const int sw = src.width, sh = src.height;
    // Premultiplied floating-point copy of the source.
    std::vector<double> pre(static_cast<std::size_t>(sw) * sh * 4);
    for (std::size_t p = 0; p < static_cast<std::size_t>(sw) * sh; ++p) {
        double a = src.pixels[p * 4 + 3] / 255.0;
        for (int c = 0; c < 3; ++c) pre[p * 4 + c] = src.pixels[p * 4 + c] * a;
        pre[p * 4 + 3] = src.pixels[p * 4 + 3];
    }
    // Horizontal pass: sh rows of width pixels.
    Taps tx = make_taps(sw, width);
    std::vector<double> mid(static_cast<std::size_t>(width) * sh * 4, 0.0);
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < width; ++x) {
            double acc[4] = {0, 0, 0, 0};
            const auto& w = tx.weights[x];
            for (std::size_t k = 0; k < w.size(); ++k) {
                const double* s = &pre[(static_cast<std::size_t>(y) * sw + tx.first[x] + k) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += s[c] * w[k];
            }
            std::copy(acc, acc + 4, &mid[(static_cast<std::size_t>(y) * width + x) * 4]);
        }
    }
    // Vertical pass, then back to straight alpha.
    Taps ty = make_taps(sh, height);
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const auto& w = ty.weights[y];
        for (int x = 0; x < width; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < w.size(); ++k) {
                const double* s = &mid[((ty.first[y] + k) * static_cast<std::size_t>(width) + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += s[c] * w[k];
            }
            std::uint8_t* d = &out.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            double alpha = std::clamp(acc[3], 0.0, 255.0);
            d[3] = to_byte(alpha);
            // Undoes the premultiplication: a sum of 50 at alpha 127.5 gives back colour 100. At
            // zero alpha there is nothing to divide by, so the colour is set to 0.
            for (int c = 0; c < 3; ++c) d[c] = alpha > 0.0 ? to_byte(acc[c] / (alpha / 255.0)) : 0;
        }
    }
    return out;
}

}  // namespace krv
