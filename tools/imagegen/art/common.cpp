// Palette, random source and the recurring ornaments of common.h.
#include "common.h"

#include <array>

namespace fq::art {

Color balloonColour(int index) {
  static const std::array<Color, kColours> colours = {
      Color::rgb(0.93f, 0.13f, 0.16f),  // a red: heart
      Color::rgb(1.00f, 0.87f, 0.12f),  // b yellow: star
      Color::rgb(0.30f, 0.85f, 0.40f),  // c green: clover
      Color::rgb(0.30f, 0.60f, 1.00f),  // d blue: diamond
      Color::rgb(0.56f, 0.14f, 0.92f),  // e violet: round
      Color::rgb(1.00f, 0.47f, 0.73f),  // f pink: triangle
  };
  // The index wraps round, so 7 gives the same yellow as 1. It must not be negative, as the
  // remainder would be negative too.
  return colours[size_t(index % kColours)];
}

Rng::Rng(std::string_view seed) : state_(0x9e3779b97f4a7c15ull) {
  // The cast to uint8_t gives the same seed whether char is signed or not. Changing this mixing
  // would change every picture that draws from Rng.
  for (char ch : seed) state_ = (state_ ^ uint64_t(uint8_t(ch))) * 0x100000001b3ull;
}

uint64_t Rng::next() {
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// The top 24 bits fit a float exactly, so the largest result is (2^24 - 1) / 2^24 and 1 is never
// reached.
float Rng::uniform() { return float(next() >> 40) / float(1ull << 24); }

void gloss(Canvas& c, V2 centre, V2 radii, float angle, float opacity) {
  Shape e = rotated(ellipse(centre, radii), angle, centre);
  Paint p = [centre, radii, angle, opacity](V2 u) {
    // Turns the point back into the ellipse's own axes, where t is 0 at the centre and 1 on the
    // edge. Halfway out, t = 0.5 leaves about 74% of the opacity.
    V2 q = rotate(u - centre, -angle);
    float t = length(V2{q.x / radii.x, q.y / radii.y});
    return Color::white(opacity * (1.f - smoothstep(0.25f, 1.f, t)));
  };
  fill(c, e, p);
}

void glossInside(Canvas& c, const Shape& clipShape, V2 centre, V2 radii, float angle, float opacity) {
  // The spot gets its own layer because clipping the canvas itself would also cut away what is
  // already painted there. Equal size and scale keep the pixels aligned.
  Canvas layer(c.width(), c.height(), c.scale());
  gloss(layer, centre, radii, angle, opacity);
  clip(layer, clipShape);
  composite(c, layer);
}

void roundButton(Canvas& c, V2 centre, float radius, Color base) {
  Shape disc = circle(centre, radius);
  shadow(c, disc, {0.f, radius * 0.08f}, radius * 0.08f, Color::black(0.35f));
  fill(c, disc, darken(base, 0.55f));
  // The face covers 0.9 of the radius, leaving the darker disc visible as a rim.
  Shape face = circle(centre, radius * 0.9f);
  Lighting l;
  l.dome = radius * 0.35f;
  l.ambient = 0.7f;
  l.diffuse = 0.45f;
  l.specular = 0.25f;
  fillLit(c, face, linearGradient(centre - V2{0.f, radius}, centre + V2{0.f, radius},
                                  {{0.f, lighten(base, 0.25f)}, {1.f, darken(base, 0.15f)}}),
          l);
  glossInside(c, face, centre - V2{0.f, radius * 0.45f}, {radius * 0.7f, radius * 0.38f}, 0.f, 0.55f);
}

void squareButton(Canvas& c, Box box, float corner, Color base) {
  Shape outer = roundRect(box, corner);
  float r = std::min(box.width(), box.height()) * 0.5f;
  shadow(c, outer, {0.f, r * 0.08f}, r * 0.08f, Color::black(0.35f));
  fill(c, outer, darken(base, 0.55f));
  float inset = r * 0.1f;
  Box inner{box.x0 + inset, box.y0 + inset, box.x1 - inset, box.y1 - inset};
  // The corner shrinks with the inset to keep the rim even round the bends. It must be larger than
  // 0.7 of the inset.
  Shape face = roundRect(inner, corner - inset * 0.7f);
  Lighting l;
  l.dome = r * 0.3f;
  l.ambient = 0.7f;
  l.diffuse = 0.45f;
  l.specular = 0.25f;
  fillLit(c, face, linearGradient({0.f, box.y0}, {0.f, box.y1},
                                  {{0.f, lighten(base, 0.25f)}, {1.f, darken(base, 0.15f)}}), l);
  V2 ctr = box.center();
  glossInside(c, face, {ctr.x, box.y0 + box.height() * 0.28f}, {box.width() * 0.42f, box.height() * 0.2f}, 0.f, 0.5f);
}

void iconGlyph(Canvas& c, const Shape& glyph, Color fillColour) {
  float px = c.pixelUnits();
  shadow(c, glyph, {0.f, 0.5f * px + 0.3f}, 0.5f, Color::black(0.35f));
  // The edge is at least one pixel wide, so it does not vanish at low resolution, and never
  // thinner than 0.45 units at high resolution.
  fill(c, offset(glyph, std::max(0.45f, px)), ink(0.55f));
  fill(c, glyph, fillColour);
}

const std::string& boldFont() {
  // The font is looked up once, and the returned reference stays valid for later callers.
  static const std::string file = findFont("Roboto Slab:bold");
  return file;
}

}  // namespace fq::art
