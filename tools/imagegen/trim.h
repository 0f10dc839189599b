// Trimmed pictures: the part of a picture that is kept when its clear
// margins are cut away. The box is in whole units and covers what shows at
// both resolutions, so the "@2x" file is exactly twice the base file and
// both put the same content at the same place; a clear unit is left around
// it (where the picture has one) so that a smoothed draw fades out over
// clear pixels at the box's edge as it did over the margin.
#pragma once

#include "raster/canvas.h"

struct UnitBox {
  int x = 0, y = 0, w = 0, h = 0;
};

// The box to keep of a picture drawn as `base` (one pixel a unit) and
// `twice` (two); the whole picture when nothing shows.
UnitBox keptBox(const fq::raster::Canvas& base, const fq::raster::Canvas& twice);

// The pixels of `c` under the box, at the canvas's own scale.
fq::raster::Canvas trimmed(const fq::raster::Canvas& c, const UnitBox& box);
