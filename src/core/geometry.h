#pragma once

namespace krv {

struct Point {
    int x = 0;
    int y = 0;
};

// Top-left corner that centres a w x h window on a W x H screen, never off the top-left edge.
inline Point center_position(int w, int h, int screen_w, int screen_h) {
    auto clamp0 = [](int v) { return v < 0 ? 0 : v; };
    return {clamp0(screen_w / 2 - w / 2), clamp0(screen_h / 2 - h / 2)};
}

}  // namespace krv
