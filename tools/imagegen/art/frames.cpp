// Frames, bars and the backdrop: the white frames that screens tint, the
// banner bars, the sky behind every screen, and the promotion card's frame
// and corner ribbons.
#include <string>

#include "balloons.h"
#include "catalog.h"

namespace fq::art {

namespace {

// A bevelled frame in greys only: tints multiply it, so any shading must live
// in lightness and alpha, never in hue.
void drawWhiteFrame(Canvas& c, float border, float corner) {
  const float W = c.widthUnits(), H = c.heightUnits();
  Box outer{0.5f, 0.5f, W - 0.5f, H - 0.5f};
  Box inner{border, border, W - border, H - border};
  Shape ring = subtract(roundRect(outer, corner), roundRect(inner, std::max(1.f, corner - border * 0.6f)));
  fill(c, ring, Color::grey(0.74f));
  Shape face = subtract(roundRect({outer.x0 + 0.7f, outer.y0 + 0.7f, outer.x1 - 0.7f, outer.y1 - 0.7f}, corner - 0.7f),
                        roundRect({inner.x0 - 0.7f, inner.y0 - 0.7f, inner.x1 + 0.7f, inner.y1 + 0.7f},
                                  std::max(1.f, corner - border * 0.6f) + 0.7f));
  Lighting l;
  l.dome = border * 0.5f;
  l.ambient = 0.8f;
  l.diffuse = 0.3f;
  l.specular = 0.35f;
  fillLit(c, face, linearGradient({0.f, 0.f}, {W * 0.3f, H}, {{0.f, Color::white()}, {1.f, Color::grey(0.9f)}}), l);
}

void drawBar(Canvas& c, bool rainbow) {
  const float W = c.widthUnits(), H = c.heightUnits();
  Shape bar = roundRect({0.f, 0.5f, W, H - 0.5f}, (H - 1.f) * 0.5f);
  Paint base;
  if (rainbow) {
    std::vector<Stop> stops;
    const int order[] = {0, 5, 1, 2, 3, 4};  // red, pink, yellow, green, blue, violet
    for (int i = 0; i < 6; ++i) stops.push_back({float(i) / 5.f, balloonColour(order[i])});
    base = linearGradient({0.f, 0.f}, {W, 0.f}, stops);
  } else {
    base = linearGradient({0.f, 0.f}, {W, 0.f},
                          {{0.f, Color::hex(0xf0b020)}, {0.5f, Color::hex(0xffe070)}, {1.f, Color::hex(0xf0b020)}});
  }
  fill(c, bar, [base](V2 p) { return darken(base(p), 0.45f); });
  Shape face = roundRect({0.f, 1.5f, W, H - 1.5f}, (H - 3.f) * 0.5f);
  fill(c, face, base);
  // Glassy sheen along the top half.
  fill(c, roundRect({2.f, 1.8f, W - 2.f, H * 0.5f}, H * 0.25f),
       linearGradient({0.f, 1.8f}, {0.f, H * 0.5f}, {{0.f, Color::white(0.75f)}, {1.f, Color::white(0.15f)}}));
}

// Bright, soft sky: deeper blue at the top so white text still reads there,
// pale towards the bottom, with low-contrast clouds and far-away balloons.
void drawSky(Canvas& c) {
  const float W = c.widthUnits(), H = c.heightUnits();
  Rng rng("bg2");
  Shape all = rect({-1.f, -1.f, W + 1.f, H + 1.f});
  fill(c, all, linearGradient({0.f, 0.f}, {0.f, H}, {{0.f, Color::hex(0x3f8fe0)}, {0.45f, Color::hex(0x6cb2f0)},
                                                     {1.f, Color::hex(0xb8e0fb)}}));
  // Sun glow in the upper right.
  fill(c, circle({W * 0.82f, H * 0.08f}, 260.f), radialGradient({W * 0.82f, H * 0.08f}, {260.f, 260.f},
                                                               {{0.f, Color::rgb(1.f, 0.98f, 0.85f, 0.55f)},
                                                                {0.3f, Color::rgb(1.f, 0.97f, 0.85f, 0.2f)},
                                                                {1.f, Color::rgb(1.f, 1.f, 1.f, 0.f)}}));
  // Far-away balloons: very faint, so they never compete with the pieces.
  Canvas far(c.width(), c.height(), c.scale());
  for (int i = 0; i < 14; ++i) {
    V2 p{rng.range(10.f, W - 10.f), rng.range(30.f, H - 40.f)};
    float s = rng.range(16.f, 30.f);
    Balloon b = makeBalloon(4, p, s);  // the round one: a plain balloon shape
    Color col = lighten(balloonColour(rng.below(kColours)), 0.35f);
    fill(far, capsule(p + V2{0.f, s * 0.45f}, p + V2{s * 0.08f, s * 1.3f}, 0.6f), Color::white(0.5f));
    fill(far, b.silhouette, col.withAlpha(0.55f));
    fill(far, ellipse(b.glossAt, V2{s * 0.1f, s * 0.07f}), Color::white(0.5f));
  }
  blur(far, 0.8f);
  composite(c, far, 0.45f);
  // Soft clouds in three bands.
  Canvas clouds(c.width(), c.height(), c.scale());
  for (int i = 0; i < 9; ++i) {
    V2 base{rng.range(-40.f, W + 40.f), rng.range(60.f, H - 20.f)};
    float scale = rng.range(0.7f, 1.4f);
    std::vector<Shape> puffs;
    for (int j = 0; j < 6; ++j) {
      V2 p = base + V2{rng.range(-55.f, 55.f), rng.range(-10.f, 8.f)} * scale;
      puffs.push_back(circle(p, rng.range(20.f, 34.f) * scale));
    }
    puffs.push_back(roundRect({base.x - 70.f * scale, base.y, base.x + 70.f * scale, base.y + 24.f * scale}, 12.f * scale));
    Shape cloud = unite(puffs);
    fill(clouds, cloud, linearGradient({0.f, base.y - 40.f * scale}, {0.f, base.y + 24.f * scale},
                                       {{0.f, Color::white(0.55f)}, {1.f, Color::rgb(0.85f, 0.92f, 1.f, 0.35f)}}));
  }
  blur(clouds, 6.f);
  composite(c, clouds);
}

void drawPromoteFrame(Canvas& c) {
  const float W = c.widthUnits(), H = c.heightUnits();
  Box outer{0.5f, 0.5f, W - 0.5f, H - 0.5f};
  Box inner{6.f, 6.f, W - 6.f, H - 6.f};
  Shape ring = subtract(roundRect(outer, 9.f), roundRect(inner, 4.f));
  shadow(c, ring, {0.f, 1.f}, 1.f, Color::black(0.35f));
  fill(c, ring, Color::hex(0x6b3a00));
  Shape face = subtract(roundRect({1.5f, 1.5f, W - 1.5f, H - 1.5f}, 8.f), roundRect({5.f, 5.f, W - 5.f, H - 5.f}, 5.f));
  Lighting l;
  l.dome = 2.f;
  l.ambient = 0.7f;
  l.diffuse = 0.45f;
  l.specular = 0.55f;
  fillLit(c, face, linearGradient({0.f, 0.f}, {0.f, H}, {{0.f, Color::hex(0xffe27a)}, {0.5f, Color::hex(0xf6b526)},
                                                         {1.f, Color::hex(0xd98a10)}}), l);
  // Little bulbs in the balloon colours along the frame, like a marquee.
  int n = 0;
  for (float x = 14.f; x < W - 10.f; x += 16.f, ++n) {
    for (float y : {3.25f, H - 3.25f}) {
      Color col = balloonColour(n % kColours);
      fill(c, circle({x, y}, 1.5f), darken(col, 0.4f));
      fill(c, circle({x, y}, 1.1f), lighten(col, 0.3f));
    }
  }
}

// Corner ribbon for the card's lower left corner: a band across the corner
// with the word along it, reading downwards to the right.
void drawRibbon(Canvas& c, const std::string& word, Color col) {
  // In this picture the card's left edge is at x = 1 and its bottom at y = 57.
  const V2 corner{1.f, 57.f};
  const V2 along = normalize(V2{1.f, 1.f});
  const V2 across = normalize(V2{1.f, -1.f});  // away from the corner
  const float mid = 24.f, half = 9.5f;
  V2 centre = corner + across * mid;
  Shape band = intersect(intersect(halfPlane(corner + across * (mid + half), across), halfPlane(corner + across * (mid - half), -across)),
                         rect({corner.x, 0.f, 58.f, corner.y}));
  shadow(c, band, {0.5f, 1.2f}, 1.f, Color::black(0.45f));
  fill(c, band, darken(col, 0.45f));
  Shape face = intersect(intersect(halfPlane(corner + across * (mid + half - 1.f), across),
                                   halfPlane(corner + across * (mid - half + 1.f), -across)),
                         rect({corner.x, 0.f, 58.f, corner.y}));
  Lighting l;
  l.dome = 3.f;
  l.ambient = 0.72f;
  l.diffuse = 0.4f;
  l.specular = 0.35f;
  fillLit(c, face, solid(col), l);
  // Stitched edges.
  for (float s : {-1.f, 1.f}) {
    V2 o = centre + across * (s * (half - 2.3f));
    fill(c, intersect(capsule(o - along * 40.f, o + along * 40.f, 0.3f), face), Color::white(0.55f));
  }
  TextStyle st;
  st.font = boldFont();
  st.size = 11.5f;
  // Long words get a smaller size so they fit along the band.
  V2 ext = measureText(st.font, st.size, c.scale(), word);
  float room = 38.f;
  if (ext.x > room) st.size *= room / ext.x;
  st.fill = Color::white();
  st.outline = darken(col, 0.6f);
  st.outlineWidth = 0.9f;
  drawText(c, word, centre, st, deg(45.f));
}

}  // namespace

void addFrames(std::vector<ImageSpec>& out) {
  out.push_back({"whitebox.png", 50, 50, [](Canvas& c) { drawWhiteFrame(c, 5.f, 7.f); }});
  out.push_back({"whitebox1.png", 65, 65, [](Canvas& c) { drawWhiteFrame(c, 7.f, 9.f); }});
  out.push_back({"bigwhitebox.png", 160, 45, [](Canvas& c) { drawWhiteFrame(c, 4.5f, 8.f); }});
  out.push_back({"bar2.png", 320, 10, [](Canvas& c) { drawBar(c, true); }});
  out.push_back({"bar3.png", 320, 8, [](Canvas& c) { drawBar(c, false); }});
  out.push_back({"bg2.jpg", 500, 710, drawSky});
  out.push_back({"promoteframe.png", 176, 91, drawPromoteFrame});
  out.push_back({"promote_new.png", 58, 58, [](Canvas& c) { drawRibbon(c, "NEW", Color::hex(0x22b04a)); }});
  out.push_back({"promote_hot.png", 58, 58, [](Canvas& c) { drawRibbon(c, "HOT", Color::hex(0xe8361e)); }});
  out.push_back({"promote_sale.png", 58, 58, [](Canvas& c) { drawRibbon(c, "SALE", Color::hex(0xf08a00)); }});
  out.push_back({"promote_free.png", 58, 58, [](Canvas& c) { drawRibbon(c, "FREE", Color::hex(0x2a6fe0)); }});
}

}  // namespace fq::art
