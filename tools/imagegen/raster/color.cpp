// Colour helpers that need more than a line.
#include "color.h"

#include <cmath>

namespace fq::raster {

// Turns hue, saturation and value into RGB by wrapping the hue into one turn, picking one of six
// 60-degree sectors and ramping one channel inside it; -30 becomes 330, sector 5.
Color hsv(float hueDeg, float s, float v, float a) {
  float h = std::fmod(hueDeg, 360.f);
  if (h < 0.f) h += 360.f;
  h /= 60.f;
  int i = int(h);
  float f = h - float(i);
  float p = v * (1.f - s), q = v * (1.f - s * f), t = v * (1.f - s * (1.f - f));
  switch (i) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
  }
}

}  // namespace fq::raster
