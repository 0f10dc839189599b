// A float RGBA picture with premultiplied alpha and a drawing scale.
// Art code works in content units; `scale` says how many pixels one unit
// covers (1 for the base image, 2 for the "@2x" one), so the same drawing code
// renders both resolutions natively instead of resampling one into the other.
#pragma once

#include <vector>

#include "color.h"
#include "geom.h"

namespace fq::raster {

struct Pixel {
  float r = 0.f, g = 0.f, b = 0.f, a = 0.f;  // premultiplied
};

enum class Blend { Over, Multiply, Add };

class Canvas {
 public:
  Canvas() = default;
  Canvas(int widthPx, int heightPx, float scale);
  // Canvas of w x h units at the given scale (pixel size rounded).
  static Canvas forUnits(float w, float h, float scale);

  int width() const { return w_; }
  int height() const { return h_; }
  float scale() const { return s_; }
  float widthUnits() const { return float(w_) / s_; }
  float heightUnits() const { return float(h_) / s_; }
  // Size of one pixel in units: the width of the anti-aliasing ramp.
  float pixelUnits() const { return 1.f / s_; }

  Pixel& at(int x, int y) { return px_[size_t(y) * size_t(w_) + size_t(x)]; }
  const Pixel& at(int x, int y) const { return px_[size_t(y) * size_t(w_) + size_t(x)]; }
  // Centre of pixel (x, y) in units.
  V2 unitAt(int x, int y) const { return {(float(x) + 0.5f) / s_, (float(y) + 0.5f) / s_}; }
  // Pixel rectangle [x0, x1) x [y0, y1) whose centres may fall inside the unit box.
  bool pixelRange(const Box& b, int& x0, int& y0, int& x1, int& y1) const;

  // Source-over of a straight colour whose alpha is further scaled by coverage.
  void blend(int x, int y, Color c, float coverage) {
    float a = c.a * coverage;
    if (a <= 0.f) return;
    Pixel& p = at(x, y);
    float k = 1.f - a;
    p.r = c.r * a + p.r * k;
    p.g = c.g * a + p.g * k;
    p.b = c.b * a + p.b * k;
    p.a = a + p.a * k;
  }
  void clear(Color c);
  // Straight colour of a pixel (black where fully transparent).
  Color colorAt(int x, int y) const;

 private:
  int w_ = 0, h_ = 0;
  float s_ = 1.f;
  std::vector<Pixel> px_;
};

// Draws `src` (same size) onto `dst`.
void composite(Canvas& dst, const Canvas& src, float opacity = 1.f, Blend mode = Blend::Over);
// Draws `src` onto `dst` with its top-left pixel at (dx, dy); sizes may differ.
void compositeAt(Canvas& dst, const Canvas& src, int dx, int dy, float opacity = 1.f);
// Multiplies every pixel by a per-pixel factor 0..1 (the coverage of a mask).
void multiplyAlpha(Canvas& c, const std::vector<float>& factor);
// Gaussian blur of all channels; sigma in units.
void blur(Canvas& c, float sigmaUnits);
// The picture turned by 90 degrees clockwise.
Canvas rotated90(const Canvas& c);
// The w x h pixels of `c` whose top-left pixel is (x, y), at the same scale.
Canvas cropped(const Canvas& c, int x, int y, int w, int h);
// Box-filtered shrink by an integer factor.
Canvas shrunk(const Canvas& c, int factor);

}  // namespace fq::raster
