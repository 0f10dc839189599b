// Writing canvases to image files through SDL2_image.
#pragma once

#include <string>

#include "canvas.h"

namespace fq::raster {

// Saves as PNG, or as JPEG when the name ends in ".jpg" (flattened onto
// `matte`, since JPEG has no alpha). Returns false and prints why on failure.
bool saveImage(const Canvas& c, const std::string& path, Color matte = Color::white());

}  // namespace fq::raster
