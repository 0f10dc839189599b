// Where the 320 by 480 portrait content area lies in a drawing surface of
// another size: scaled whole to fit, centred, bars on the two other sides.
// The window and the page fit their content the same way.
#pragma once

#include <algorithm>

#include "engine/geometry.h"

namespace eng {

struct Letterbox {
    float scale = 1;
    float offsetX = 0, offsetY = 0;
    // Content coordinates of a surface pixel.
    Vec2 toContent(float px, float py) const { return {(px - offsetX) / scale, (py - offsetY) / scale}; }
};

// Fits the content area, whole, into a surface of w by h pixels.
inline Letterbox fitContent(int w, int h) {
    Letterbox b;
    b.scale = std::max(0.01f, std::min(w / 320.0f, h / 480.0f));
    b.offsetX = (w - 320 * b.scale) / 2;
    b.offsetY = (h - 480 * b.scale) / 2;
    return b;
}

}  // namespace eng
