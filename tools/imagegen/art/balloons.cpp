// Balloon pieces: plain, striped, wrapped and mystery balloons in the six
// colours, and the colour bomb.
#include "balloons.h"

#include <string>

#include "catalog.h"

namespace fq::art {

namespace {

// Body silhouettes in design units: a 32-unit piece centred on the origin.
// Each body ends near y = +11 where the knot hangs.
struct BodyDesign {
  Shape body;
  V2 knotAt;  // top of the knot, on the body's lower edge
  V2 glossAt;
};

BodyDesign designBody(int index) {
  switch (index) {
    case 0:  // heart
      return {offset(heart({0.f, -0.6f}, 25.5f), 1.2f), {0.f, 11.2f}, {-5.6f, -6.2f}};
    case 1:  // star
      return {offset(star({0.f, -0.2f}, 13.6f, 6.4f, 5), 1.4f), {0.f, 6.6f}, {-2.6f, -4.6f}};
    case 2: {  // four-leaf clover, leaves on the diagonals
      // Deep notches between the leaves keep the outline readable at 32 px.
      const float d = 5.6f, r = 6.0f;
      V2 c{0.f, -1.4f};
      Shape s = circle(c, 3.5f);
      for (V2 o : {V2{-d, -d}, V2{d, -d}, V2{-d, d}, V2{d, d}}) s = smoothUnite(s, circle(c + o, r), 0.8f);
      return {s, {0.f, 8.2f}, {-5.8f, -7.4f}};
    }
    case 3:  // diamond
      return {offset(polygon({{0.f, -12.6f}, {11.2f, -1.2f}, {0.f, 10.2f}, {-11.2f, -1.2f}}), 1.8f),
              {0.f, 11.2f}, {-3.6f, -5.0f}};
    case 4:  // round
      return {ellipse({0.f, -1.2f}, {11.6f, 12.4f}), {0.f, 11.0f}, {-4.4f, -6.0f}};
    default:  // triangle
      return {offset(polygon({{0.f, -11.4f}, {11.0f, 8.4f}, {-11.0f, 8.4f}}), 2.4f), {0.f, 10.6f},
              {-2.6f, -3.0f}};
  }
}

}  // namespace

Balloon makeBalloon(int index, V2 centre, float size) {
  const float k = size / 32.f;
  BodyDesign d = designBody(index);
  auto place = [&](const Shape& s) { return translated(scaled(s, k, {0.f, 0.f}), centre); };
  Shape knot = offset(polygon({{0.f, -1.2f}, {2.0f, 2.4f}, {-2.0f, 2.4f}}), 0.7f);
  knot = translated(knot, d.knotAt);
  Balloon b;
  b.colour = balloonColour(index);
  b.body = place(d.body);
  b.knot = place(knot);
  b.silhouette = unite(b.body, b.knot);
  b.glossAt = centre + d.glossAt * k;
  b.size = size;
  return b;
}

void drawBalloon(Canvas& c, const Balloon& b, const Paint& bodyPaint, const std::function<void(Canvas&)>& decor) {
  const float k = b.size / 32.f;
  const Color col = b.colour;
  shadow(c, b.silhouette, V2{0.5f, 1.0f} * k, 0.9f * k, Color::black(0.32f));
  // A dark rim in the balloon's own hue reads as a cartoon outline on any tile.
  fill(c, offset(b.silhouette, 1.0f * k), darken(col, 0.62f));
  fillLit(c, b.knot, solid(darken(col, 0.2f)));

  Box bb = b.body.bounds;
  Paint base = bodyPaint ? bodyPaint
                         : radialGradient(b.glossAt, {bb.width() * 0.95f, bb.height() * 0.95f},
                                          {{0.f, lighten(col, 0.28f)}, {0.55f, col}, {1.f, darken(col, 0.22f)}});
  Lighting l;
  l.ambient = 0.62f;
  l.diffuse = 0.5f;
  l.specular = 0.35f;
  l.shininess = 22.f;
  fillLit(c, b.body, base, l);
  if (decor) decor(c);
  // Soft reflected light along the lower right keeps the shape round.
  glossInside(c, b.body, b.glossAt + V2{9.f, 10.f} * k, V2{5.f, 2.2f} * k, deg(-40.f), 0.18f);
  glossInside(c, b.body, b.glossAt, V2{4.2f, 2.5f} * k, deg(-40.f), 0.85f);
  fill(c, circle(b.glossAt + V2{-1.6f, 3.4f} * k, 0.9f * k), Color::white(0.8f));
}

Shape questionMark(V2 centre, float height) {
  const float k = height / 16.f;
  V2 c = centre;
  const float w = 2.9f * k;
  V2 hookC = c + V2{0.f, -3.6f} * k;
  const float r = 3.7f * k;
  // Hook from the left, over the top, down to the lower right.
  Shape hook = arc(hookC, r, w, deg(190.f), deg(410.f));
  V2 hookEnd = hookC + V2{std::cos(deg(50.f)), std::sin(deg(50.f))} * r;
  Shape neck = polyline({hookEnd, c + V2{0.f, 1.6f} * k, c + V2{0.f, 2.6f} * k}, w);
  Shape dot = circle(c + V2{0.f, 6.6f} * k, 1.75f * k);
  return unite({hook, neck, dot});
}

namespace {

// Paint for a body with vertical white stripes: the picture turned by 90
// degrees shows horizontal ones, which is how the board shows the other way.
Paint stripedPaint(const Balloon& b, float pixelUnits) {
  const Color col = b.colour;
  const float cx = b.body.bounds.center().x;
  const float k = b.size / 32.f;
  const float period = 7.0f * k, half = 1.6f * k;
  Box bb = b.body.bounds;
  Paint base = radialGradient(b.glossAt, {bb.width() * 0.95f, bb.height() * 0.95f},
                              {{0.f, lighten(col, 0.28f)}, {0.55f, col}, {1.f, darken(col, 0.22f)}});
  return [=](V2 p) {
    float u = (p.x - cx) / period;
    float f = std::abs(u - std::round(u)) * period;  // distance to the nearest stripe centre
    float s = coverage(f - half, pixelUnits);
    // A thin darker seam on each side of a stripe keeps it visible on light colours.
    float seam = coverage(std::abs(f - half - 0.45f * k) - 0.45f * k, pixelUnits);
    Color stripe = Color::rgb(1.f, 0.99f, 0.95f);
    Color body = mix(base(p), darken(col, 0.3f), seam * 0.8f);
    return mix(body, stripe, s * 0.95f);
  };
}

// Gift ribbon around the body: one band down, one across, tied in a bow.
void drawRibbon(Canvas& c, const Balloon& b) {
  const float k = b.size / 32.f;
  const float pu = c.pixelUnits();
  const V2 ctr = b.body.bounds.center() + V2{0.f, 0.6f} * k;
  const Color ribbon = Color::rgb(1.f, 0.96f, 0.78f);
  const Color edge = darken(b.colour, 0.55f);
  Canvas layer(c.width(), c.height(), c.scale());
  Shape bandV = rect({ctr.x - 2.0f * k, -100.f, ctr.x + 2.0f * k, 100.f});
  Shape bandH = rect({-100.f, ctr.y - 2.0f * k, 100.f, ctr.y + 2.0f * k});
  Shape bands = unite(bandV, bandH);
  fill(layer, offset(bands, 0.55f * k), edge);
  Lighting l;
  l.dome = 1.6f * k;
  l.ambient = 0.75f;
  l.diffuse = 0.35f;
  l.specular = 0.3f;
  fillLit(layer, bands, solid(ribbon), l);
  clip(layer, b.body);
  composite(c, layer);

  // The bow: two loops and two tails around a knot.
  Shape loopL = rotated(ellipse(ctr + V2{-3.6f, -2.6f} * k, V2{3.6f, 2.3f} * k), deg(25.f), ctr + V2{-3.6f, -2.6f} * k);
  Shape loopR = rotated(ellipse(ctr + V2{3.6f, -2.6f} * k, V2{3.6f, 2.3f} * k), deg(-25.f), ctr + V2{3.6f, -2.6f} * k);
  Shape holeL = rotated(ellipse(ctr + V2{-3.9f, -2.8f} * k, V2{1.5f, 0.75f} * k), deg(25.f), ctr + V2{-3.9f, -2.8f} * k);
  Shape holeR = rotated(ellipse(ctr + V2{3.9f, -2.8f} * k, V2{1.5f, 0.75f} * k), deg(-25.f), ctr + V2{3.9f, -2.8f} * k);
  Shape tails = unite(polygon({ctr + V2{-0.8f, 0.f} * k, ctr + V2{-4.4f, 4.6f} * k, ctr + V2{-2.2f, 5.2f} * k}),
                      polygon({ctr + V2{0.8f, 0.f} * k, ctr + V2{4.4f, 4.6f} * k, ctr + V2{2.2f, 5.2f} * k}));
  Shape loops = subtract(unite(loopL, loopR), unite(holeL, holeR));
  Shape bow = unite({loops, offset(tails, 0.4f * k), circle(ctr + V2{0.f, -1.4f} * k, 1.9f * k)});
  shadow(c, bow, V2{0.3f, 0.6f} * k, 0.5f * k, Color::black(0.35f));
  fill(c, offset(bow, std::max(0.6f * k, pu)), edge);
  fillLit(c, bow, solid(ribbon), l);
}

void drawMark(Canvas& c, const Balloon& b) {
  const float k = b.size / 32.f;
  Shape q = questionMark(b.body.bounds.center() + V2{0.f, 0.4f} * k, 17.f * k);
  shadow(c, q, V2{0.4f, 0.8f} * k, 0.6f * k, Color::black(0.4f));
  fill(c, offset(q, 1.1f * k), ink());
  Lighting l;
  l.dome = 1.2f * k;
  l.ambient = 0.85f;
  l.diffuse = 0.25f;
  l.specular = 0.2f;
  fillLit(c, q, solid(Color::white()), l);
}

void drawColourBomb(Canvas& c) {
  const V2 ctr{16.f, 16.f};
  Shape sphere = circle(ctr, 13.2f);
  shadow(c, sphere, {0.5f, 1.f}, 0.9f, Color::black(0.4f));
  fill(c, circle(ctr, 14.2f), Color::hex(0x120a1c));
  Lighting l;
  l.ambient = 0.7f;
  l.diffuse = 0.7f;
  l.specular = 0.6f;
  l.shininess = 30.f;
  fillLit(c, sphere, radialGradient(ctr + V2{-4.f, -5.f}, {20.f, 20.f},
                                    {{0.f, Color::hex(0x5a3f7a)}, {0.6f, Color::hex(0x2c1d40)}, {1.f, Color::hex(0x180f24)}}),
          l);
  // Sprinkles in all six balloon colours: the bomb takes any of them.
  Rng rng("candyz");
  for (int i = 0; i < 18; ++i) {
    float a = rng.range(0.f, 2.f * kPi);
    float r = 10.5f * std::sqrt(rng.uniform());
    V2 p = ctr + V2{std::cos(a), std::sin(a)} * r;
    float ang = rng.range(0.f, kPi);
    V2 d = V2{std::cos(ang), std::sin(ang)} * 1.5f;
    Color col = i % 7 == 6 ? Color::white() : balloonColour(i % 7);
    Shape sp = capsule(p - d, p + d, 0.85f);
    // Sprinkles near the rim are foreshortened and dimmer, like on a sphere.
    float fade = 1.f - 0.45f * smoothstep(6.f, 11.f, r);
    fill(c, sp, lighten(col, 0.1f), fade);
  }
  glossInside(c, sphere, ctr + V2{-4.6f, -5.8f}, {5.f, 3.f}, deg(-40.f), 0.75f);
  fill(c, circle(ctr + V2{-7.6f, -1.6f}, 0.9f), Color::white(0.7f));
}

}  // namespace

void addBalloons(std::vector<ImageSpec>& out) {
  for (int i = 0; i < kColours; ++i) {
    const std::string id(1, colourId(i));
    out.push_back({"candy" + id + ".png", 32, 32, [i](Canvas& c) {
                     drawBalloon(c, makeBalloon(i, {16.f, 16.f}, 32.f));
                   }});
    // Striped pieces are 34 units, like a tile: the same balloon with room to spare.
    out.push_back({"candy" + id + "1.png", 34, 34, [i](Canvas& c) {
                     Balloon b = makeBalloon(i, {17.f, 17.f}, 32.f);
                     drawBalloon(c, b, stripedPaint(b, c.pixelUnits()));
                   }});
    // Wrapped pieces are shown at 32 units, like plain ones.
    out.push_back({"candy" + id + "2.png", 32, 32, [i](Canvas& c) {
                     Balloon b = makeBalloon(i, {16.f, 16.f}, 32.f);
                     drawBalloon(c, b, nullptr, [&b](Canvas& cc) { drawRibbon(cc, b); });
                   }});
    out.push_back({"candy" + id + "m.png", 32, 32, [i](Canvas& c) {
                     Balloon b = makeBalloon(i, {16.f, 16.f}, 32.f);
                     drawBalloon(c, b, nullptr, [&b](Canvas& cc) { drawMark(cc, b); });
                   }});
  }
  out.push_back({"candyz.png", 32, 32, drawColourBomb});
}

}  // namespace fq::art
