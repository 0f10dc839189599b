// Particle and sparkle images: balloon fragments (one set per colour and a
// confetti burst for specials), the snowflake, a spark, a smoke puff and the
// coloured stars of a star sparkle.
#include <string>

#include "balloons.h"
#include "catalog.h"

namespace fq::art {

namespace {

// A torn piece of rubber: a curved strip with one smooth and one ragged edge.
Shape shred(V2 at, float size, float angle, Rng& rng) {
  std::vector<V2> pts;
  const int n = 9;
  const float bend = size * 0.22f;
  // Smooth outer edge along an arc...
  for (int i = 0; i <= n; ++i) {
    float t = float(i) / float(n) * 2.f - 1.f;
    pts.push_back({t * size * 0.5f, -size * 0.16f * (1.f - t * t) + bend * t * t});
  }
  // ...and a ragged inner edge coming back.
  for (int i = n; i >= 0; --i) {
    float t = float(i) / float(n) * 2.f - 1.f;
    float tear = (i % 2 == 0 ? 0.18f : 0.06f) * size * rng.range(0.7f, 1.3f);
    pts.push_back({t * size * 0.5f, -size * 0.16f * (1.f - t * t) + bend * t * t + tear * (1.f - 0.6f * t * t) + size * 0.1f * (1.f - 0.7f * t * t)});
  }
  Shape s = offset(polygon(pts), size * 0.035f);
  return translated(rotated(s, angle, {0.f, 0.f}), at);
}

// Fragments fly outwards and turn to face their way, so the pieces trail
// to the left of the picture like a burst moving right.
void drawFragments(Canvas& c, Color col, const std::string& seed) {
  Rng rng(seed);
  const float W = c.widthUnits();
  const float k = W / 75.f;
  const V2 ctr{W * 0.5f, W * 0.5f};
  struct Piece {
    V2 at;
    float size, angle;
  };
  const Piece pieces[] = {{{9.f, 0.f}, 26.f, deg(-12.f)}, {{-11.f, -11.f}, 18.f, deg(-40.f)}, {{-10.f, 12.f}, 17.f, deg(30.f)},
                          {{-25.f, 1.f}, 11.f, deg(8.f)}};
  for (const Piece& p : pieces) {
    Shape s = shred(ctr + p.at * k, p.size * k, p.angle + rng.range(-0.2f, 0.2f), rng);
    shadow(c, s, V2{0.5f, 1.f} * k, 0.8f * k, Color::black(0.25f));
    fill(c, offset(s, 0.9f * k), darken(col, 0.6f));
    Lighting l;
    l.ambient = 0.65f;
    l.diffuse = 0.5f;
    l.specular = 0.45f;
    fillLit(c, s, solid(col), l);
  }
  // A few droplets of the burst.
  for (int i = 0; i < 5; ++i) {
    V2 p = ctr + V2{rng.range(-30.f, -14.f), rng.range(-14.f, 14.f)} * k;
    float r = rng.range(1.2f, 2.2f) * k;
    fill(c, circle(p, r + 0.6f * k), darken(col, 0.6f));
    fill(c, circle(p, r), lighten(col, 0.2f));
  }
}

void drawConfetti(Canvas& c) {
  Rng rng("pop");
  const float W = c.widthUnits();
  const V2 ctr{W * 0.5f, W * 0.5f};
  // Bright flash in the middle, then pieces of every colour around it.
  fill(c, circle(ctr, 30.f), radialGradient(ctr, {30.f, 30.f}, {{0.f, Color::rgb(1.f, 1.f, 0.85f, 0.9f)},
                                                                  {0.35f, Color::rgb(1.f, 0.95f, 0.6f, 0.45f)},
                                                                  {1.f, Color::rgb(1.f, 0.9f, 0.5f, 0.f)}}));
  Shape burst = star(ctr, 22.f, 6.f, 8, deg(11.f));
  fill(c, burst, Color::white(0.8f));
  for (int i = 0; i < 16; ++i) {
    float a = float(i) * 2.f * kPi / 16.f + rng.range(-0.15f, 0.15f);
    float r = rng.range(22.f, 40.f);
    V2 p = ctr + V2{std::cos(a), std::sin(a)} * r;
    Color col = balloonColour(i % kColours);
    Shape piece = i % 3 == 0 ? star(p, 4.5f, 2.f, 5, a)
                             : rotated(roundRect({p.x - 3.8f, p.y - 1.8f, p.x + 3.8f, p.y + 1.8f}, 0.8f), a + rng.range(0.f, 1.f), p);
    fill(c, offset(piece, 0.8f), darken(col, 0.55f));
    fill(c, piece, col);
    fill(c, circle(p - V2{0.8f, 0.8f}, 1.f), Color::white(0.6f));
  }
}

// A soft flake: a faint six-armed star in a glow that is brightest at its
// heart, about a third of the frame across in the middle of it. The snowfall
// adds it over the menus and shows the nearest flakes at up to 1.25 times
// their frame, so it is kept small and seen through (a third opaque at the
// heart, an eighth along the arms): at its largest a flake brightens what
// lies under it, about 40 units across, and hides none of it.
void drawSnow(Canvas& c) {
  const float W = c.widthUnits();
  const V2 ctr{W * 0.5f, W * 0.5f};
  const float k = W / 100.f;
  constexpr float kGlow = 16.f, kArm = 14.f;
  fill(c, circle(ctr, kGlow * k),
       radialGradient(ctr, V2{kGlow, kGlow} * k,
                      {{0.f, Color::rgb(0.92f, 0.97f, 1.f, 0.22f)},
                       {0.25f, Color::rgb(0.88f, 0.94f, 1.f, 0.1f)},
                       {0.6f, Color::rgb(0.85f, 0.92f, 1.f, 0.035f)},
                       {1.f, Color::rgb(0.85f, 0.92f, 1.f, 0.f)}}));
  std::vector<Shape> arms;
  for (int i = 0; i < 6; ++i) {
    float a = float(i) * kPi / 3.f;
    V2 dir{std::sin(a), -std::cos(a)};
    V2 side{dir.y, -dir.x};
    arms.push_back(capsule(ctr, ctr + dir * kArm * k, 1.f * k));
    for (float t : {6.f, 10.f}) {
      V2 base = ctr + dir * t * k;
      float len = (t < 8.f ? 4.f : 3.f) * k;
      arms.push_back(capsule(base, base + (dir + side) * 0.7071f * len, 0.8f * k));
      arms.push_back(capsule(base, base + (dir - side) * 0.7071f * len, 0.8f * k));
    }
  }
  Shape flake = unite(unite(arms), star(ctr, 4.f * k, 2.5f * k, 6, 0.f));
  Canvas layer(c.width(), c.height(), c.scale());
  fill(layer, flake, Color::white(0.13f));
  blur(layer, 0.5f * k);
  composite(c, layer);
}

void drawSpark(Canvas& c) {
  const float W = c.widthUnits();
  const V2 ctr{W * 0.5f, W * 0.5f};
  fill(c, circle(ctr, W * 0.48f), radialGradient(ctr, V2{W, W} * 0.48f, {{0.f, Color::rgb(1.f, 0.95f, 0.6f, 0.9f)},
                                                                          {0.4f, Color::rgb(1.f, 0.8f, 0.3f, 0.3f)},
                                                                          {1.f, Color::rgb(1.f, 0.7f, 0.2f, 0.f)}}));
  Shape glint = unite(star(ctr, W * 0.47f, W * 0.07f, 4, 0.f), star(ctr, W * 0.25f, W * 0.06f, 4, deg(45.f)));
  fill(c, glint, Color::rgb(1.f, 0.98f, 0.85f));
  fill(c, circle(ctr, W * 0.09f), Color::white());
}

void drawSmoke(Canvas& c) {
  Rng rng("smoke");
  const float W = c.widthUnits();
  const float k = W / 64.f;
  Canvas puff(c.width(), c.height(), c.scale());
  const V2 blobs[] = {{32.f, 34.f}, {22.f, 36.f}, {42.f, 36.f}, {27.f, 25.f}, {38.f, 26.f}, {32.f, 43.f}, {17.f, 29.f}, {47.f, 30.f}};
  for (V2 b : blobs) {
    float r = rng.range(8.f, 11.f) * k;
    V2 p = b * k;
    fill(puff, circle(p, r), radialGradient(p - V2{r, r} * 0.3f, V2{r, r} * 1.4f,
                                            {{0.f, Color::grey(0.98f, 0.7f)}, {1.f, Color::grey(0.72f, 0.55f)}}));
  }
  blur(puff, 2.5f * k);
  composite(c, puff);
}

void drawColouredStars(Canvas& c) {
  const float W = c.widthUnits();
  const float k = W / 40.f;
  struct S {
    V2 at;
    float r;
    int colour;
  };
  const S stars[] = {{{20.f, 19.f}, 10.f, 1}, {{8.f, 9.f}, 5.5f, 0}, {{32.f, 8.f}, 5.f, 3},
                     {{9.f, 31.f}, 5.f, 2}, {{31.f, 31.f}, 6.f, 5}, {{33.f, 19.5f}, 3.2f, 4}};
  for (const S& s : stars) {
    V2 p = s.at * k;
    Shape st = offset(star(p, s.r * k, s.r * 0.45f * k, 5, 0.f), 0.5f * k);
    Canvas glow(c.width(), c.height(), c.scale());
    fill(glow, offset(st, 1.5f * k), Color::white(0.8f));
    blur(glow, 1.2f * k);
    composite(c, glow);
    fill(c, offset(st, 0.8f * k), darken(balloonColour(s.colour), 0.5f));
    Lighting l;
    l.ambient = 0.7f;
    l.diffuse = 0.45f;
    l.specular = 0.5f;
    fillLit(c, st, solid(lighten(balloonColour(s.colour), 0.1f)), l);
  }
}

}  // namespace

void addEffects(std::vector<ImageSpec>& out) {
  // Fragments are shown at 100 units (specials) and 75 units (one colour).
  // They and the snowflake fly by the dozen and are mostly clear margin, so
  // they are written trimmed to what shows.
  out.push_back({"pop.png", 100, 100, drawConfetti, true});
  for (int i = 0; i < kColours; ++i) {
    std::string name = std::string("pop") + colourId(i) + ".png";
    out.push_back({name, 75, 75, [i, name](Canvas& c) { drawFragments(c, balloonColour(i), name); }, true});
  }
  out.push_back({"snow.png", 100, 100, drawSnow, true});
  out.push_back({"spark.png", 32, 32, drawSpark});
  out.push_back({"smoke.png", 64, 64, drawSmoke});
  out.push_back({"colored_stars.png", 40, 40, drawColouredStars});
}

}  // namespace fq::art
