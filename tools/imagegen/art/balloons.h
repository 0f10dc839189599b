// The balloon pieces: one silhouette per colour (heart, star, clover,
// diamond, round, triangle), so that colours can be told apart by shape too.
// Other images (buttons, the how-to pages later) reuse these routines.
#pragma once

#include <functional>

#include "common.h"

namespace fq::art {

struct Balloon {
  Color colour;
  Shape body;        // the inflated part
  Shape knot;        // the little tied end below it
  Shape silhouette;  // body and knot together
  V2 glossAt;        // where the main highlight sits
  float size = 32.f; // nominal size the parts were built for
};

// Balloon of colour `index` (0..5) centred on `centre`, `size` units across
// (32 for a board piece).
Balloon makeBalloon(int index, V2 centre, float size);

// Paints a balloon. `bodyPaint` replaces the plain colour of the body (for
// stripes and ribbons) and `decor` draws on top before the gloss goes on.
void drawBalloon(Canvas& c, const Balloon& b, const Paint& bodyPaint = nullptr,
                 const std::function<void(Canvas&)>& decor = nullptr);

// A question mark glyph of the given height centred on `centre`.
Shape questionMark(V2 centre, float height);

}  // namespace fq::art
