// Colours for painting: straight (not premultiplied) sRGB with alpha, 0..1.
// Blending happens in sRGB, the way the engine's tints multiply the images.
#pragma once

#include <algorithm>
#include <cstdint>

#include "geom.h"

namespace fq::raster {

struct Color {
  float r = 0.f, g = 0.f, b = 0.f, a = 1.f;

  static Color rgb(float r, float g, float b, float a = 1.f) { return {r, g, b, a}; }
  static Color hex(uint32_t rgb, float a = 1.f) {
    return {float((rgb >> 16) & 0xff) / 255.f, float((rgb >> 8) & 0xff) / 255.f,
            float(rgb & 0xff) / 255.f, a};
  }
  static Color grey(float v, float a = 1.f) { return {v, v, v, a}; }
  static Color white(float a = 1.f) { return {1.f, 1.f, 1.f, a}; }
  static Color black(float a = 1.f) { return {0.f, 0.f, 0.f, a}; }

  Color withAlpha(float na) const { return {r, g, b, na}; }
  Color faded(float f) const { return {r, g, b, a * f}; }
};

inline Color mix(Color x, Color y, float t) {
  return {mixf(x.r, y.r, t), mixf(x.g, y.g, t), mixf(x.b, y.b, t), mixf(x.a, y.a, t)};
}
// Towards white by t (keeps alpha).
inline Color lighten(Color c, float t) { return mix(c, Color::white(c.a), t); }
// Towards black by t (keeps alpha).
inline Color darken(Color c, float t) { return mix(c, Color::black(c.a), t); }
inline Color scaled(Color c, float f) {
  return {std::clamp(c.r * f, 0.f, 1.f), std::clamp(c.g * f, 0.f, 1.f),
          std::clamp(c.b * f, 0.f, 1.f), c.a};
}
// Hue in degrees, saturation and value 0..1.
Color hsv(float hueDeg, float s, float v, float a = 1.f);

}  // namespace fq::raster
