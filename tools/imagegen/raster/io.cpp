// Canvas to 8-bit RGBA conversion and the PNG/JPEG writers.
#include "io.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fq::raster {

namespace {

// Converts float pixels to 8-bit values, writes them through an SDL surface and finds the visible
// area of a picture. Both the writer and the bounds search round alpha with the same helper, so
// they agree on which pixels vanish: alpha below about 0.002 becomes 0.
uint8_t to8(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool saveImage(const Canvas& c, const std::string& path, Color matte) {
  // The match is case-sensitive, and every other ending is written as PNG.
  const bool jpeg = endsWith(path, ".jpg");
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, c.width(), c.height(), 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    std::fprintf(stderr, "imagegen: %s: %s\n", path.c_str(), SDL_GetError());
    return false;
  }
  SDL_LockSurface(s);
  for (int y = 0; y < c.height(); ++y) {
    // Rows are stepped by pitch because SDL may pad them beyond width * 4 bytes.
    uint8_t* row = static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
    for (int x = 0; x < c.width(); ++x) {
      Color col = c.colorAt(x, y);
      // Alpha serves as the mixing weight and the result is opaque: black at alpha 0.25 on a white
      // matte gives 0.75, stored as 191.
      if (jpeg) col = mix(matte.withAlpha(1.f), col.withAlpha(1.f), col.a);
      // Pixels that end up fully transparent get a zero colour, so the file
      // holds no invisible leftovers.
      if (to8(col.a) == 0) col = {0.f, 0.f, 0.f, 0.f};
      row[x * 4 + 0] = to8(col.r);
      row[x * 4 + 1] = to8(col.g);
      row[x * 4 + 2] = to8(col.b);
      row[x * 4 + 3] = to8(col.a);
    }
  }
  SDL_UnlockSurface(s);
  int rc = jpeg ? IMG_SaveJPG(s, path.c_str(), 92) : IMG_SavePNG(s, path.c_str());
  if (rc != 0) std::fprintf(stderr, "imagegen: cannot write %s: %s\n", path.c_str(), IMG_GetError());
  SDL_FreeSurface(s);
  return rc == 0;
}

bool visibleBounds(const Canvas& c, int& x0, int& y0, int& x1, int& y1) {
  // Starts with inverted edges, so the first visible pixel sets all four; a lone pixel (3, 5)
  // gives 3, 5, 4, 6. With none visible they stay inverted and the result is false.
  x0 = c.width(), y0 = c.height(), x1 = 0, y1 = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      if (to8(c.at(x, y).a) == 0) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y);
      x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
    }
  return x0 < x1 && y0 < y1;
}

}  // namespace fq::raster
