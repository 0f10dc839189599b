// Where the 320 by 480 portrait content area lies in a drawing surface of
// another size: scaled whole to fit, centred, bars on the two other sides.
// The window and the page fit their content the same way.
//
// A strip below the content (Stage::stripHeight: a banner ad, say) is fitted
// with it: the content and the strip, one above the other, make a column
// 320 units wide and 480 + strip high that is scaled whole to fit and
// centred. Where the surface has room below the content (a screen taller
// than the column) the content keeps its size and the column's spare height
// goes half above, half below; where it has none the content shrinks until
// the strip fits under it. The strip is drawn at the content's scale, and in
// content units it spans y 480 to 480 + strip, right below the area, so one
// mapping serves both.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/geometry.h"

namespace eng {

constexpr float kContentWidth = 320, kContentHeight = 480;

struct Letterbox {
    float scale = 1;
    float offsetX = 0, offsetY = 0;
    // The strip below the content, in content units (0: none).
    float strip = 0;
    // Content coordinates of a surface pixel.
    Vec2 toContent(float px, float py) const { return {(px - offsetX) / scale, (py - offsetY) / scale}; }
    // Whether a surface pixel lies on the strip.
    bool onStrip(float px, float py) const {
        if (strip <= 0) return false;
        Vec2 c = toContent(px, py);
        return c.x >= 0 && c.x < kContentWidth && c.y >= kContentHeight && c.y < kContentHeight + strip;
    }
};

// Fits the content area, whole, into a surface of w by h pixels, with a
// strip of `strip` content units below it (0: none; a strip of no height,
// or of none that can be told, is none).
inline Letterbox fitContent(int w, int h, float strip = 0) {
    Letterbox b;
    b.strip = strip > 0 && std::isfinite(strip) ? strip : 0;
    const float column = kContentHeight + b.strip;
    b.scale = std::max(0.01f, std::min(w / kContentWidth, h / column));
    b.offsetX = (w - kContentWidth * b.scale) / 2;
    b.offsetY = (h - column * b.scale) / 2;
    return b;
}

// A box of whole pixels: x0 <= x < x1, y0 <= y < y1.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const PixelBox& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    bool operator!=(const PixelBox& o) const { return !(*this == o); }
};

// The content area, the strip below it and the bars around the two in a
// surface of w by h pixels, each edge on the pixel boundary nearest to it.
struct LetterboxPixels {
    PixelBox content;
    // Right below the content, as wide as it; empty when there is no strip.
    PixelBox strip;
    // Above, below, left, right of the content and the strip: those of any
    // size, in that order (a letterbox leaves two, or none when the column
    // fills the surface).
    PixelBox bars[4];
    int barCount = 0;
};

inline LetterboxPixels letterboxPixels(const Letterbox& b, int w, int h) {
    auto edge = [](float v, int most) { return std::clamp(static_cast<int>(std::lround(v)), 0, most); };
    LetterboxPixels p;
    p.content = {edge(b.offsetX, w), edge(b.offsetY, h), edge(b.offsetX + kContentWidth * b.scale, w),
                 edge(b.offsetY + kContentHeight * b.scale, h)};
    const PixelBox& c = p.content;
    if (b.strip > 0) p.strip = {c.x0, c.y1, c.x1, edge(b.offsetY + (kContentHeight + b.strip) * b.scale, h)};
    const int bottom = p.strip.empty() ? c.y1 : p.strip.y1;
    const PixelBox around[4] = {{0, 0, w, c.y0}, {0, bottom, w, h}, {0, c.y0, c.x0, bottom}, {c.x1, c.y0, w, bottom}};
    for (const PixelBox& bar : around)
        if (!bar.empty()) p.bars[p.barCount++] = bar;
    return p;
}

// The largest whole multiple of the content area (at least 1) that fits an
// area of w by h.
inline int wholeMultipleWithin(int w, int h) { return std::max(1, std::min(w / 320, h / 480)); }

}  // namespace eng
