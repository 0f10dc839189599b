// Text as coverage masks: fonts are found through fontconfig and rasterised by
// SDL2_ttf, then drawn onto canvases like any other paint (optionally turned).
// SDL2_ttf shares one FreeType library, so rendering is serialised here.
#pragma once

#include <string>
#include <vector>

#include "paint.h"

namespace fq::raster {

struct Mask {
  int w = 0, h = 0;
  std::vector<float> a;

  float at(int x, int y) const {
    return (x < 0 || y < 0 || x >= w || y >= h) ? 0.f : a[size_t(y) * size_t(w) + size_t(x)];
  }
  // Bilinear sample with pixel centres at (i + 0.5, j + 0.5).
  float sample(float x, float y) const;
};

// Path of the font file fontconfig picks for a pattern such as "Roboto Slab:bold".
// Exits the program with a message when nothing matches: images must not
// silently fall back to a different look.
std::string findFont(const std::string& pattern);

// Renders one line of UTF-8 text at a pixel size; `outlinePx` > 0 renders the
// glyphs stroked by that many pixels (SDL2_ttf's outline mode).
Mask renderText(const std::string& fontFile, int pixelSize, const std::string& text, int outlinePx = 0);

struct TextStyle {
  std::string font;          // font file
  float size = 12.f;         // text size in units
  Color fill = Color::white();
  Color outline = Color::black(0.f);  // transparent = no outline
  float outlineWidth = 0.f;  // in units
  Color shadow = Color::black(0.f);   // transparent = no drop shadow
  V2 shadowOffset{0.f, 0.6f};
};

// Draws `text` centred at `centre`, turned by `angle` radians (clockwise).
// Returns the size of the text's ink box in units.
V2 drawText(Canvas& c, const std::string& text, V2 centre, const TextStyle& style, float angle = 0.f);
// Size in units the text would take (without outline).
V2 measureText(const std::string& fontFile, float sizeUnits, float scale, const std::string& text);

// Draws a mask with its centre at `centre` (units); one mask pixel covers
// `unitsPerPixel` units; the mask is turned by `angle` radians.
void drawMask(Canvas& c, const Mask& m, V2 centre, float unitsPerPixel, float angle, const Paint& p);

// Must be called once before any text is rendered, and shut down at the end.
void initText();
void shutdownText();

}  // namespace fq::raster
