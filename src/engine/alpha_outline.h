// Where a picture shows: a convex polygon around every texel that is not
// wholly transparent, so that a canvas can draw the picture as that polygon
// instead of its whole rectangle and leave the clear margin out of the
// rasteriser's work.
//
// The polygon holds each visible texel widened by one texel on every side,
// so that a point of the picture outside it takes nothing but transparent
// texels even when the picture is smoothed (a bilinear sample reaches half a
// texel either way), with half a texel to spare for rounding. It lies within
// the picture's rectangle, and has at most `mostCorners` corners: fewer
// corners cost a little more area and fewer triangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/geometry.h"

namespace eng {

struct AlphaView {
    const uint8_t* first = nullptr;  // the alpha of the top left texel
    int width = 0, height = 0;
    size_t texelStep = 4;  // bytes from a texel to the next
    size_t rowStep = 0;    // bytes from a row to the next
    uint8_t at(int x, int y) const { return first[static_cast<size_t>(y) * rowStep + static_cast<size_t>(x) * texelStep]; }
};

// Corners in texel units (0 to width, 0 to height), clockwise as the
// picture is seen (y down: the shoelace sum is positive); empty when the
// outline would save too little to be worth its triangles (less than
// `leastSaving` of the rectangle's area, 0 to 1), and for a picture with
// nothing visible (nothing need be drawn: `nothing` is then set).
struct AlphaOutline {
    std::vector<Vec2> corners;
    // The polygon cut into triangles, three corner numbers each: the cut
    // of the shortest inner edges, since a rasteriser pays again for the
    // pixels along every edge it is given.
    std::vector<int> triangles;
    bool nothing = false;
    double area = 0;  // the polygon's, in texels
};
AlphaOutline alphaOutline(const AlphaView& alpha, int mostCorners = 8, double leastSaving = 0.08);

}  // namespace eng
