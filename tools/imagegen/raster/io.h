// Writing canvases to image files through SDL2_image.
#pragma once

#include <string>

#include "canvas.h"

namespace fq::raster {

// Saves as PNG, or as JPEG when the name ends in ".jpg" (flattened onto
// `matte`, since JPEG has no alpha). Returns false and prints why on failure.
bool saveImage(const Canvas& c, const std::string& path, Color matte = Color::white());

// The pixel rectangle [x0, x1) x [y0, y1) around every pixel that keeps some
// opacity once written (8-bit alpha above 0); false when none does.
bool visibleBounds(const Canvas& c, int& x0, int& y0, int& x1, int& y1);

}  // namespace fq::raster
