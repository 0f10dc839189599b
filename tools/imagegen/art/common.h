// Shared pieces of the game's art style: the balloon palette, a seeded random
// source, the ink used for outlines and a few recurring ornaments (gloss
// highlights, glossy round buttons, white icon glyphs).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../raster/paint.h"
#include "../raster/text.h"

namespace fq::art {

using namespace fq::raster;

// The six balloon colours "a" to "f". They are spread out in lightness and
// along the blue-yellow axis as well as in hue, so that they stay apart for
// red-green and blue-yellow colour blindness; each also has its own silhouette.
inline constexpr int kColours = 6;
Color balloonColour(int index);
inline char colourId(int index) { return char('a' + index); }

// Outlines: a dark plum rather than black keeps the cartoon look soft.
inline Color ink(float a = 1.f) { return Color::hex(0x2b1d3d, a); }

// Deterministic random numbers (SplitMix64), seeded from a name so that each
// image always gets the same sequence whatever order the images are drawn in.
class Rng {
 public:
  explicit Rng(std::string_view seed);
  uint64_t next();
  float uniform();  // [0, 1)
  float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
  int below(int n) { return int(next() % uint64_t(n)); }

 private:
  uint64_t state_;
};

// A soft white gloss spot: an ellipse fading from `opacity` at its centre.
void gloss(Canvas& c, V2 centre, V2 radii, float angle, float opacity);
// Gloss spot limited to the inside of `clipShape`.
void glossInside(Canvas& c, const Shape& clipShape, V2 centre, V2 radii, float angle, float opacity);

// Glossy round button: drop shadow, dark rim, lit disc in `base`, top sheen.
void roundButton(Canvas& c, V2 centre, float radius, Color base);
// Glossy rounded-square button.
void squareButton(Canvas& c, Box box, float corner, Color base);

// White icon glyph with a soft dark edge so that it reads on any button colour.
void iconGlyph(Canvas& c, const Shape& glyph, Color fill = Color::white());

// Bold slab face used for words drawn into images.
const std::string& boldFont();

}  // namespace fq::art
