// Fills, strokes, shadows and the lit fill of paint.h.
#include "paint.h"

#include <cmath>
#include <utility>

namespace fq::raster {

// Paints distance-field shapes by visiting the pixels in a shape's box, turning the distance at
// each pixel centre into edge coverage and blending a colour computed for that position. Plain
// fills, strokes and shadows all end in the same fill loop, while the lit fill has its own loop
// that also derives a surface normal from the field. Clipping goes through a coverage mask instead
// of blending.
Color sampleStops(const std::vector<Stop>& stops, float t) {
  if (stops.empty()) return Color::black(0.f);
  if (t <= stops.front().t) return stops.front().c;
  // The first stop at or beyond t closes the interval, which is why stops must be sorted. Two
  // stops sharing one t make a hard colour step.
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].t) {
      float span = stops[i].t - stops[i - 1].t;
      float f = span > 0.f ? (t - stops[i - 1].t) / span : 1.f;
      return mix(stops[i - 1].c, stops[i].c, f);
    }
  }
  return stops.back().c;
}

Paint solid(Color c) {
  return [c](V2) { return c; };
}

// Projects p onto a -> b, so sideways movement doesn't change the colour: from (0, 0) to (10, 0),
// the point (5, 3) gives 50 / 100 = 0.5. The ends must differ, or len2 is zero.
Paint linearGradient(V2 a, V2 b, std::vector<Stop> stops) {
  V2 ab = b - a;
  float len2 = dot(ab, ab);
  return [a, ab, len2, st = std::move(stops)](V2 p) { return sampleStops(st, dot(p - a, ab) / len2); };
}

// Both radii must be nonzero, since each axis is divided by its own.
Paint radialGradient(V2 centre, V2 radii, std::vector<Stop> stops) {
  return [centre, radii, st = std::move(stops)](V2 p) {
    V2 q = p - centre;
    return sampleStops(st, length(V2{q.x / radii.x, q.y / radii.y}));
  };
}

void fill(Canvas& c, const Shape& s, const Paint& p, float opacity) {
  int x0, y0, x1, y1;
  if (!c.pixelRange(s.bounds.intersected({0.f, 0.f, c.widthUnits(), c.heightUnits()}), x0, y0, x1, y1)) return;
  const float pu = c.pixelUnits();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      V2 u = c.unitAt(x, y);
      float cov = coverage(s(u), pu);
      if (cov <= 0.f) continue;
      c.blend(x, y, p(u), cov * opacity);
    }
}

void fill(Canvas& c, const Shape& s, Color col, float opacity) { fill(c, s, solid(col), opacity); }

void stroke(Canvas& c, const Shape& s, float width, Color col, float opacity) {
  fill(c, outline(s, width), solid(col), opacity);
}

// Pixels outside the shape's box keep 0, so clip() erases them, and a shape that misses the canvas
// clears the whole layer.
std::vector<float> coverageMask(const Canvas& c, const Shape& s) {
  std::vector<float> m(size_t(c.width()) * size_t(c.height()), 0.f);
  int x0, y0, x1, y1;
  if (!c.pixelRange(s.bounds, x0, y0, x1, y1)) return m;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) m[size_t(y) * size_t(c.width()) + size_t(x)] = coverage(s(c.unitAt(x, y)), c.pixelUnits());
  return m;
}

void clip(Canvas& layer, const Shape& s) { multiplyAlpha(layer, coverageMask(layer, s)); }

// The silhouette gets a layer of its own so that the blur leaves existing pixels of `c` alone.
// Call it before filling the shape, or the shadow lands on top.
void shadow(Canvas& c, const Shape& s, V2 offset, float blurUnits, Color col) {
  Canvas layer(c.width(), c.height(), c.scale());
  fill(layer, translated(s, offset), col);
  blur(layer, blurUnits);
  composite(c, layer);
}

// Samples a grid over the box, so it can fall slightly short of the true depth. The box must be
// bounded and step positive; an empty box gives 0.
float inradius(const Shape& s, float step) {
  float best = 0.f;
  const Box& b = s.bounds;
  for (float y = b.y0; y <= b.y1; y += step)
    for (float x = b.x0; x <= b.x1; x += step) best = std::max(best, -s({x, y}));
  return best;
}

void fillLit(Canvas& c, const Shape& s, const Paint& base, const Lighting& light) {
  // The 0.5 floor keeps R above zero for tiny shapes, since the normal is scaled by it.
  const float R = light.dome > 0.f ? light.dome : std::max(0.5f, inradius(s));
  // Unit vector towards the light: up-left on screen and towards the viewer.
  V2 ld = normalize(light.lightDir);
  const float lz = 0.75f;
  const float ln = std::sqrt(ld.x * ld.x + ld.y * ld.y + lz * lz);
  const float Lx = ld.x / ln, Ly = ld.y / ln, Lz = lz / ln;
  // Half vector between light and viewer (0, 0, 1).
  float hx = Lx, hy = Ly, hz = Lz + 1.f;
  float hn = std::sqrt(hx * hx + hy * hy + hz * hz);
  hx /= hn; hy /= hn; hz /= hn;

  int x0, y0, x1, y1;
  if (!c.pixelRange(s.bounds.intersected({0.f, 0.f, c.widthUnits(), c.heightUnits()}), x0, y0, x1, y1)) return;
  const float pu = c.pixelUnits();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      V2 u = c.unitAt(x, y);
      float d = s(u);
      float cov = coverage(d, pu);
      if (cov <= 0.f) continue;
      float t = std::clamp(-d, 0.f, R);
      // Quarter-circle profile: steep at the rim, flat once t reaches R.
      float z = std::sqrt(std::max(0.f, R * R - (R - t) * (R - t)));
      V2 g = gradient(s, u);
      // The normal of a quarter circle leans outward by R - t: with R = 4 and t = 1 that is 3
      // sideways against z = 2.65, and at t = 4 it faces the viewer. The floor on nz keeps its
      // length above zero even where the gradient vanishes.
      float nx = g.x * (R - t), ny = g.y * (R - t), nz = std::max(z, 0.02f * R);
      float nn = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= nn; ny /= nn; nz /= nn;
      float ndl = nx * Lx + ny * Ly + nz * Lz;
      float ndh = nx * hx + ny * hy + nz * hz;
      float lit = light.ambient + light.diffuse * std::max(0.f, ndl);
      float spec = light.specular * std::pow(std::max(0.f, ndh), light.shininess);
      Color b = base(u);
      // The default ambient and diffuse add up to 1.15, hence the cap at 1. Adding spec equally to
      // all channels pulls the highlight towards white.
      Color out{std::min(1.f, b.r * lit + spec), std::min(1.f, b.g * lit + spec), std::min(1.f, b.b * lit + spec), b.a};
      c.blend(x, y, out, cov);
    }
}

}  // namespace fq::raster
