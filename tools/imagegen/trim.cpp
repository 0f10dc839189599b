/*
 * Finds the part of a picture worth keeping and cuts canvases down to it. keptBox merges the
 * visible bounds of both resolutions into one box in units, and trimmed turns that box back into
 * pixels, so the same box has to be used for both canvases.
 */
#include "trim.h"

#include <algorithm>
#include <cmath>

#include "raster/io.h"

using fq::raster::Canvas;

UnitBox keptBox(const Canvas& base, const Canvas& twice) {
  const int wholeW = base.width(), wholeH = base.height();
  float x0 = float(wholeW), y0 = float(wholeH), x1 = 0.f, y1 = 0.f;
  bool any = false;
  for (const Canvas* c : {&base, &twice}) {
    int px0, py0, px1, py1;
    if (!fq::raster::visibleBounds(*c, px0, py0, px1, py1)) continue;
    any = true;
    const float s = c->scale();
    x0 = std::min(x0, float(px0) / s), y0 = std::min(y0, float(py0) / s);
    x1 = std::max(x1, float(px1) / s), y1 = std::max(y1, float(py1) / s);
  }
  if (!any) return {0, 0, wholeW, wholeH};
  // Rounds outwards, then adds the clear unit, held within the base size. Bounds of 2.5 to 20.5
  // units keep 1 to 22, a width of 21.
  const int left = std::max(0, int(std::floor(x0)) - 1), top = std::max(0, int(std::floor(y0)) - 1);
  const int right = std::min(wholeW, int(std::ceil(x1)) + 1), bottom = std::min(wholeH, int(std::ceil(y1)) + 1);
  return {left, top, right - left, bottom - top};
}

Canvas trimmed(const Canvas& c, const UnitBox& box) {
  const int s = int(std::lround(c.scale()));
  return fq::raster::cropped(c, box.x * s, box.y * s, box.w * s, box.h * s);
}
