// Pixel storage, layer compositing, blur and the few whole-picture transforms.
#include "canvas.h"

#include <cmath>

namespace fq::raster {

// Stores a picture as rows of premultiplied float pixels and provides the operations that work on
// whole layers. A new canvas starts fully transparent, so a layer can be drawn separately, blurred
// and then composited onto another. Blending, blurring and shrinking all rely on premultiplied
// colour, and colorAt is where it is divided back out. Sizes and offsets here are in pixels,
// except in forUnits, pixelRange and blur, which convert from drawing units through the canvas
// scale.
Canvas::Canvas(int widthPx, int heightPx, float scale)
    : w_(widthPx), h_(heightPx), s_(scale), px_(size_t(widthPx) * size_t(heightPx)) {}

Canvas Canvas::forUnits(float w, float h, float scale) {
  // Rounding, not truncating, keeps a product that lands just under a whole number from losing a
  // pixel.
  return Canvas(int(std::lround(w * scale)), int(std::lround(h * scale)), scale);
}

// Gives the half-open pixel range a box may touch, padded by a pixel for soft edges. At scale 2, x
// from 10 to 20 units becomes pixels 19 to 41, before clipping to the canvas. Returns false when
// nothing overlaps.
bool Canvas::pixelRange(const Box& b, int& x0, int& y0, int& x1, int& y1) const {
  if (b.empty()) return false;
  // Clamp in floating point first: unbounded shapes carry huge boxes.
  auto px = [this](float v, float limit) { return std::clamp(v * s_, -1.f, limit + 1.f); };
  x0 = std::max(0, int(std::floor(px(b.x0, float(w_)) - 1.f)));
  y0 = std::max(0, int(std::floor(px(b.y0, float(h_)) - 1.f)));
  x1 = std::min(w_, int(std::ceil(px(b.x1, float(w_)) + 1.f)));
  y1 = std::min(h_, int(std::ceil(px(b.y1, float(h_)) + 1.f)));
  return x0 < x1 && y0 < y1;
}

void Canvas::clear(Color c) {
  for (Pixel& p : px_) p = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

Color Canvas::colorAt(int x, int y) const {
  const Pixel& p = at(x, y);
  // Colour is undefined at zero alpha, so this avoids dividing by zero.
  if (p.a <= 0.f) return {0.f, 0.f, 0.f, 0.f};
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

namespace {

void blendPixel(Pixel& d, const Pixel& s0, float opacity, Blend mode) {
  Pixel s{s0.r * opacity, s0.g * opacity, s0.b * opacity, s0.a * opacity};
  if (s.a <= 0.f) return;
  switch (mode) {
    case Blend::Over: {
      // Premultiplied source is added whole: half-opaque white over opaque black gives 0.5 grey
      // with alpha 1.
      float k = 1.f - s.a;
      d = {s.r + d.r * k, s.g + d.g * k, s.b + d.b * k, s.a + d.a * k};
      break;
    }
    case Blend::Multiply: {
      // Standard separable multiply with premultiplied colours.
      float ks = 1.f - s.a, kd = 1.f - d.a;
      // Where the destination is clear the source shows unchanged; where both are opaque, 0.5
      // times 0.8 gives 0.4.
      d = {s.r * d.r + s.r * kd + d.r * ks, s.g * d.g + s.g * kd + d.g * ks,
           s.b * d.b + s.b * kd + d.b * ks, s.a + d.a * ks};
      break;
    }
    case Blend::Add: {
      // Colours sum up to 1, while alpha accumulates as in Over: 0.5 onto 0.5 gives 0.75.
      d = {std::min(1.f, d.r + s.r), std::min(1.f, d.g + s.g), std::min(1.f, d.b + s.b),
           std::min(1.f, d.a + s.a * (1.f - d.a))};
      break;
    }
  }
}

}  // namespace

// Aligns both top left corners and blends only the overlap, pixel for pixel, without comparing
// scales.
void composite(Canvas& dst, const Canvas& src, float opacity, Blend mode) {
  for (int y = 0; y < dst.height() && y < src.height(); ++y)
    for (int x = 0; x < dst.width() && x < src.width(); ++x) blendPixel(dst.at(x, y), src.at(x, y), opacity, mode);
}

// Offsets may be negative; whatever falls outside the destination is skipped.
void compositeAt(Canvas& dst, const Canvas& src, int dx, int dy, float opacity) {
  for (int y = 0; y < src.height(); ++y) {
    int ty = y + dy;
    if (ty < 0 || ty >= dst.height()) continue;
    for (int x = 0; x < src.width(); ++x) {
      int tx = x + dx;
      if (tx < 0 || tx >= dst.width()) continue;
      blendPixel(dst.at(tx, ty), src.at(x, y), opacity, Blend::Over);
    }
  }
}

// Needs one factor per pixel, row by row. Colour is scaled along with alpha to stay premultiplied.
void multiplyAlpha(Canvas& c, const std::vector<float>& factor) {
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      float f = factor[size_t(y) * size_t(c.width()) + size_t(x)];
      Pixel& p = c.at(x, y);
      p = {p.r * f, p.g * f, p.b * f, p.a * f};
    }
}

void blur(Canvas& c, float sigmaUnits) {
  // Sigma grows with scale, so both resolutions look equally soft: 1.2 units at scale 2 is 2.4
  // pixels, giving radius 8.
  float sigma = sigmaUnits * c.scale();
  if (sigma < 0.05f) return;
  int radius = int(std::ceil(sigma * 3.f));
  std::vector<float> kernel(size_t(2 * radius + 1));
  float sum = 0.f;
  for (int i = -radius; i <= radius; ++i) {
    float v = std::exp(-float(i * i) / (2.f * sigma * sigma));
    kernel[size_t(i + radius)] = v;
    sum += v;
  }
  // Weights must sum to 1, or the blur would change overall opacity.
  for (float& k : kernel) k /= sum;

  const int w = c.width(), h = c.height();
  std::vector<Pixel> tmp(size_t(w) * size_t(h));
  auto pass = [&](bool horizontal, auto read, auto write) {
    int n = horizontal ? w : h, lines = horizontal ? h : w;
    for (int line = 0; line < lines; ++line)
      for (int i = 0; i < n; ++i) {
        Pixel acc;
        for (int k = -radius; k <= radius; ++k) {
          int j = i + k;
          if (j < 0 || j >= n) continue;  // transparent outside the picture
          const Pixel& p = read(line, j);
          float kv = kernel[size_t(k + radius)];
          acc.r += p.r * kv; acc.g += p.g * kv; acc.b += p.b * kv; acc.a += p.a * kv;
        }
        write(line, i, acc);
      }
  };
  // Rows go into tmp first, since writing in place would feed blurred pixels to later neighbours.
  // The second pass swaps the roles of line and index to run down columns.
  pass(true, [&](int y, int x) -> const Pixel& { return c.at(x, y); },
       [&](int y, int x, const Pixel& p) { tmp[size_t(y) * size_t(w) + size_t(x)] = p; });
  pass(false, [&](int x, int y) -> const Pixel& { return tmp[size_t(y) * size_t(w) + size_t(x)]; },
       [&](int x, int y, const Pixel& p) { c.at(x, y) = p; });
}

Canvas rotated90(const Canvas& c) {
  Canvas out(c.height(), c.width(), c.scale());
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) out.at(c.height() - 1 - y, x) = c.at(x, y);
  return out;
}

// The window may reach past the source; those pixels stay transparent.
Canvas cropped(const Canvas& c, int x, int y, int w, int h) {
  Canvas out(w, h, c.scale());
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      int sx = x + i, sy = y + j;
      if (sx >= 0 && sy >= 0 && sx < c.width() && sy < c.height()) out.at(i, j) = c.at(sx, sy);
    }
  return out;
}

Canvas shrunk(const Canvas& c, int factor) {
  if (factor <= 1) return c;
  // Integer division drops leftover right and bottom pixels: 65 wide by factor 2 gives 32.
  Canvas out(c.width() / factor, c.height() / factor, c.scale() / float(factor));
  float n = float(factor * factor);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      Pixel acc;
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) {
          const Pixel& p = c.at(x * factor + i, y * factor + j);
          acc.r += p.r; acc.g += p.g; acc.b += p.b; acc.a += p.a;
        }
      out.at(x, y) = {acc.r / n, acc.g / n, acc.b / n, acc.a / n};
    }
  return out;
}

}  // namespace fq::raster
