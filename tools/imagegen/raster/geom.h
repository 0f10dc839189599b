// Small 2D vector and box types shared by the rasteriser and the art code.
// Coordinates are content units with y pointing down, as on screen.
#pragma once

#include <algorithm>
#include <cmath>

namespace fq::raster {

// Supplies the vector arithmetic, interpolation and bounding boxes on which the distance functions
// and fills are built. Points are passed by value, and boxes grow from an empty state by adding
// points or other boxes. Emptiness is encoded as inverted edges, so the box operations have to
// keep that state intact.
constexpr float kPi = 3.14159265358979f;

struct V2 {
  float x = 0.f;
  float y = 0.f;
};

inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator-(V2 a) { return {-a.x, -a.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
inline V2 operator*(float s, V2 a) { return {a.x * s, a.y * s}; }
inline V2 operator/(V2 a, float s) { return {a.x / s, a.y / s}; }
inline float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
inline float length(V2 a) { return std::sqrt(dot(a, a)); }
// A zero vector comes back as zero instead of dividing by zero, so callers can't assume unit
// length.
inline V2 normalize(V2 a) {
  float l = length(a);
  return l > 0.f ? a / l : V2{0.f, 0.f};
}
// With y pointing down a positive angle turns clockwise: (1, 0) by a quarter turn becomes (0, 1),
// which is below.
inline V2 rotate(V2 a, float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}
inline V2 lerp(V2 a, V2 b, float t) { return a + (b - a) * t; }
inline float deg(float degrees) { return degrees * kPi / 180.f; }

inline float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float mixf(float a, float b, float t) { return a + (b - a) * t; }
// Needs e0 != e1; passing e0 > e1 gives a falling ramp.
inline float smoothstep(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3.f - 2.f * t);
}

// Axis-aligned box; an empty box has x0 > x1.
struct Box {
  float x0 = 0.f, y0 = 0.f, x1 = -1.f, y1 = -1.f;

  static Box around(V2 c, float r) { return {c.x - r, c.y - r, c.x + r, c.y + r}; }
  static Box everything() { return {-1e9f, -1e9f, 1e9f, 1e9f}; }
  // A single point has zero size but isn't empty; otherwise add() would discard its first point on
  // the second call.
  bool empty() const { return x0 > x1 || y0 > y1; }
  // Growing the default box by 1 would give -1..0, a real area, so empty boxes stay as they are.
  Box inflated(float d) const { return empty() ? *this : Box{x0 - d, y0 - d, x1 + d, y1 + d}; }
  Box united(const Box& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  // Boxes that don't overlap yield inverted edges, which empty() reports.
  Box intersected(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  Box& add(V2 p) {
    if (empty()) {
      *this = {p.x, p.y, p.x, p.y};
    } else {
      x0 = std::min(x0, p.x); y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x); y1 = std::max(y1, p.y);
    }
    return *this;
  }
  V2 center() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
};

}  // namespace fq::raster
