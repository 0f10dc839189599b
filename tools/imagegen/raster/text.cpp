// Font lookup (fontconfig), glyph rendering (SDL2_ttf) and mask drawing.
#include "text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

namespace fq::raster {

namespace {

// One lock guards the font cache, the lookup cache in findFont and the SDL_ttf work in renderText.
// It is not recursive, so code that holds it must not call findFont, renderText or shutdownText.
std::mutex& textMutex() {
  static std::mutex m;
  return m;
}

// The size is part of the key because a TTF_Font is opened at one size. The cache owns the fonts;
// shutdownText closes them.
std::map<std::pair<std::string, int>, TTF_Font*>& fontCache() {
  static std::map<std::pair<std::string, int>, TTF_Font*> cache;
  return cache;
}

// Takes no lock itself: the caller must already hold textMutex(), as renderText does.
TTF_Font* openFont(const std::string& file, int size) {
  auto key = std::make_pair(file, size);
  auto& cache = fontCache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(file.c_str(), size);
  if (!f) {
    std::fprintf(stderr, "imagegen: cannot open font %s: %s\n", file.c_str(), TTF_GetError());
    std::exit(1);
  }
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  cache.emplace(key, f);
  return f;
}

}  // namespace

// Blends the four pixels around the point. For x = 2.25, fx is 1.75, so ix = 1 and tx = 0.75:
// pixel 1 weighs 0.25 and pixel 2 weighs 0.75. floor matters left of the first centre, where x =
// 0.25 must give ix = -1, not 0; at() returns 0 out there, so edges fade out.
float Mask::sample(float x, float y) const {
  float fx = x - 0.5f, fy = y - 0.5f;
  int ix = int(std::floor(fx)), iy = int(std::floor(fy));
  float tx = fx - float(ix), ty = fy - float(iy);
  float a0 = mixf(at(ix, iy), at(ix + 1, iy), tx);
  float a1 = mixf(at(ix, iy + 1), at(ix + 1, iy + 1), tx);
  return mixf(a0, a1, ty);
}

void initText() {
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "imagegen: TTF_Init failed: %s\n", TTF_GetError());
    std::exit(1);
  }
}

void shutdownText() {
  std::lock_guard<std::mutex> lock(textMutex());
  // Fonts have to be closed before TTF_Quit takes down the library they belong to.
  for (auto& [key, font] : fontCache()) TTF_CloseFont(font);
  fontCache().clear();
  TTF_Quit();
}

std::string findFont(const std::string& pattern) {
  std::lock_guard<std::mutex> lock(textMutex());
  static std::map<std::string, std::string> found;
  auto it = found.find(pattern);
  if (it != found.end()) return it->second;

  // Loading the configuration scans the installed fonts, which is slow, so the result is kept in
  // `found` and each pattern is looked up once.
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pat, &result);
  std::string file;
  if (match) {
    // fontconfig always returns its best guess; accept it only if the family is right.
    FcChar8* fam = nullptr;
    FcChar8* path = nullptr;
    std::string wanted = pattern.substr(0, pattern.find(':'));
    // The wanted family is the text before the first colon, or the whole pattern if there is none,
    // and must equal the match's first family name exactly, case included.
    if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        wanted == reinterpret_cast<const char*>(fam)) {
      // The string belongs to `match`, so it is copied before the pattern is destroyed.
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  FcConfigDestroy(config);
  if (file.empty()) {
    std::fprintf(stderr, "imagegen: no installed font matches \"%s\" (run scripts/setup.sh)\n", pattern.c_str());
    std::exit(1);
  }
  found.emplace(pattern, file);
  return file;
}

// Yields an empty 0x0 mask when SDL_ttf gives no surface; drawMask and inkBox both accept that.
Mask renderText(const std::string& fontFile, int pixelSize, const std::string& text, int outlinePx) {
  std::lock_guard<std::mutex> lock(textMutex());
  TTF_Font* f = openFont(fontFile, std::max(1, pixelSize));
  TTF_SetFontOutline(f, outlinePx);
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
  // The font is shared through the cache, so the outline is put back to 0 for the next user.
  TTF_SetFontOutline(f, 0);
  Mask m;
  if (!s) return m;
  // RGBA32 means the byte order R, G, B, A on any machine, which is why byte 3 below is the alpha.
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!conv) return m;
  m.w = conv->w;
  m.h = conv->h;
  m.a.resize(size_t(m.w) * size_t(m.h));
  SDL_LockSurface(conv);
  for (int y = 0; y < m.h; ++y) {
    // Rows are stepped by pitch, since a surface may pad them beyond w * 4 bytes.
    const uint8_t* row = static_cast<const uint8_t*>(conv->pixels) + size_t(y) * size_t(conv->pitch);
    for (int x = 0; x < m.w; ++x) m.a[size_t(y) * size_t(m.w) + size_t(x)] = float(row[x * 4 + 3]) / 255.f;
  }
  SDL_UnlockSurface(conv);
  SDL_FreeSurface(conv);
  return m;
}

void drawMask(Canvas& c, const Mask& m, V2 centre, float unitsPerPixel, float angle, const Paint& p) {
  if (m.w == 0 || m.h == 0) return;
  V2 half{float(m.w) * 0.5f * unitsPerPixel, float(m.h) * 0.5f * unitsPerPixel};
  // Half the diagonal reaches the corners at any angle, so the turned mask stays inside this
  // circle.
  float r = length(half);
  int x0, y0, x1, y1;
  if (!c.pixelRange(Box::around(centre, r), x0, y0, x1, y1)) return;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      V2 u = c.unitAt(x, y);
      // Works backwards from each canvas pixel to its place in the mask, so turning or enlarging
      // leaves no holes.
      V2 q = rotate(u - centre, -angle) / unitsPerPixel;
      float a = m.sample(q.x + float(m.w) * 0.5f, q.y + float(m.h) * 0.5f);
      if (a > 0.f) c.blend(x, y, p(u), a);
    }
}

namespace {

// Ink box of a mask: the rows and columns that hold any coverage.
Box inkBox(const Mask& m) {
  // Both corners of a pixel are added, so a single inked pixel measures 1x1 rather than 0x0.
  Box b;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.at(x, y) > 0.02f) b.add({float(x), float(y)}).add({float(x + 1), float(y + 1)});
  return b;
}

}  // namespace

V2 measureText(const std::string& fontFile, float sizeUnits, float scale, const std::string& text) {
  // Rounds the size just as drawText does, so both measure the same rendering.
  Mask m = renderText(fontFile, int(std::lround(sizeUnits * scale)), text);
  Box ink = inkBox(m);
  if (ink.empty()) return {0.f, 0.f};
  return {ink.width() / scale, ink.height() / scale};
}

V2 drawText(Canvas& c, const std::string& text, V2 centre, const TextStyle& style, float angle) {
  const float s = c.scale();
  const int px = int(std::lround(style.size * s));
  Mask body = renderText(style.font, px, text);
  Box ink = inkBox(body);
  if (ink.empty()) return {0.f, 0.f};
  // Centre the ink, not the line box, so capitals sit in the middle.
  V2 inkShift{(ink.center().x - float(body.w) * 0.5f) / s, (ink.center().y - float(body.h) * 0.5f) / s};
  V2 at = centre - rotate(inkShift, angle);
  // Rounds the mask's left and top edges, not its centre: with body.w = 15 and at.x * s = 40.3,
  // the edge 32.8 becomes 33 and the centre 40.5. Each sample then falls on a pixel centre and
  // nothing is blurred.
  if (angle == 0.f) {
    // Keep glyph pixels on the canvas grid so unturned text stays crisp.
    at.x = (std::round(at.x * s - float(body.w) * 0.5f) + float(body.w) * 0.5f) / s;
    at.y = (std::round(at.y * s - float(body.h) * 0.5f) + float(body.h) * 0.5f) / s;
  }
  const float upp = 1.f / s;
  // Painted back to front: shadow, outline, then fill.
  if (style.shadow.a > 0.f) drawMask(c, body, at + style.shadowOffset, upp, angle, solid(style.shadow));
  if (style.outline.a > 0.f && style.outlineWidth > 0.f) {
    // At least one pixel, so a thin outline does not vanish at a small scale.
    int o = std::max(1, int(std::lround(style.outlineWidth * s)));
    Mask ring = renderText(style.font, px, text, o);
    // The outlined render is the plain one grown by o pixels on every side.
    drawMask(c, ring, at, upp, angle, solid(style.outline));
  }
  drawMask(c, body, at, upp, angle, solid(style.fill));
  return {ink.width() / s, ink.height() / s};
}

}  // namespace fq::raster
