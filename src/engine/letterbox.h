// Where the 320 by 480 portrait content area lies in a drawing surface of
// another size: scaled whole to fit, centred, bars on the two other sides.
// The window and the page fit their content the same way.
#pragma once

#include <algorithm>
#include <cmath>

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

// A box of whole pixels: x0 <= x < x1, y0 <= y < y1.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const PixelBox& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    bool operator!=(const PixelBox& o) const { return !(*this == o); }
};

// The content area and the bars around it in a surface of w by h pixels,
// each edge on the pixel boundary nearest to it.
struct LetterboxPixels {
    PixelBox content;
    // Above, below, left, right of the content: those of any size, in that
    // order (a letterbox leaves two, or none when the content fills the surface).
    PixelBox bars[4];
    int barCount = 0;
};

inline LetterboxPixels letterboxPixels(const Letterbox& b, int w, int h) {
    auto edge = [](float v, int most) { return std::clamp(static_cast<int>(std::lround(v)), 0, most); };
    LetterboxPixels p;
    p.content = {edge(b.offsetX, w), edge(b.offsetY, h), edge(b.offsetX + 320 * b.scale, w),
                 edge(b.offsetY + 480 * b.scale, h)};
    const PixelBox& c = p.content;
    const PixelBox around[4] = {{0, 0, w, c.y0}, {0, c.y1, w, h}, {0, c.y0, c.x0, c.y1}, {c.x1, c.y0, w, c.y1}};
    for (const PixelBox& bar : around)
        if (!bar.empty()) p.bars[p.barCount++] = bar;
    return p;
}

// The largest whole multiple of the content area (at least 1) that fits an
// area of w by h.
inline int wholeMultipleWithin(int w, int h) { return std::max(1, std::min(w / 320, h / 480)); }

}  // namespace eng
