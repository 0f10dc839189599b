// The board's own images: the tile under every cell (tinted darker for dark
// pulp), the net over a held balloon, the twirl and icing blockers and the
// Popcorn ingredient.
#include <string>

#include "balloons.h"
#include "catalog.h"

namespace fq::art {

namespace {

// The tile is pure grey so that the pulp tint alone decides its colour.
void drawJelly(Canvas& c) {
  Box b{0.5f, 0.5f, 33.5f, 33.5f};
  Shape tile = roundRect(b, 4.f);
  fill(c, tile, linearGradient({0.f, 0.f}, {34.f, 34.f}, {{0.f, Color::grey(1.f)}, {1.f, Color::grey(0.86f)}}));
  // A soft inner bevel: lit along the top and left, shaded along the bottom and right.
  Canvas bevel(c.width(), c.height(), c.scale());
  Shape inner = roundRect({2.5f, 2.5f, 31.5f, 31.5f}, 3.f);
  fill(bevel, subtract(tile, inner), linearGradient({0.f, 0.f}, {34.f, 34.f},
                                                    {{0.f, Color::white(0.9f)}, {0.5f, Color::grey(0.9f, 0.f)},
                                                     {1.f, Color::grey(0.62f, 0.7f)}}));
  blur(bevel, 0.6f);
  clip(bevel, tile);
  composite(c, bevel);
  // Two wobbly jelly glints.
  glossInside(c, tile, {10.f, 9.f}, {6.f, 3.f}, deg(-30.f), 0.55f);
  glossInside(c, tile, {25.5f, 26.f}, {3.f, 1.4f}, deg(-30.f), 0.3f);
}

void drawNet(Canvas& c) {
  const Color rope = Color::rgb(0.93f, 0.80f, 0.55f);
  const Color edge = Color::rgb(0.36f, 0.22f, 0.10f);
  const float w = 1.5f;
  std::vector<Shape> strands;
  // Diagonal mesh, four strands each way, clipped to the cell.
  for (int i = -3; i <= 3; ++i) {
    float o = float(i) * 8.5f;
    strands.push_back(capsule({17.f + o - 20.f, 17.f - 20.f}, {17.f + o + 20.f, 17.f + 20.f}, w * 0.5f));
    strands.push_back(capsule({17.f + o + 20.f, 17.f - 20.f}, {17.f + o - 20.f, 17.f + 20.f}, w * 0.5f));
  }
  Shape frame = roundRect({2.f, 2.f, 32.f, 32.f}, 4.f);
  Shape mesh = intersect(unite(strands), offset(frame, -0.5f));
  Shape border = outline(frame, 2.f);
  std::vector<Shape> knots;
  for (int i = -4; i <= 4; ++i)
    for (int j = -4; j <= 4; ++j) {
      // Crossings of the two diagonal families.
      V2 p{17.f + (float(i) + float(j)) * 4.25f, 17.f + (float(j) - float(i)) * 4.25f};
      if (p.x > 3.f && p.x < 31.f && p.y > 3.f && p.y < 31.f) knots.push_back(circle(p, 1.35f));
    }
  Shape all = unite({mesh, border, unite(knots)});
  shadow(c, all, {0.4f, 0.8f}, 0.5f, Color::black(0.35f));
  fill(c, offset(all, 0.6f), edge);
  Lighting l;
  l.dome = 0.9f;
  l.ambient = 0.7f;
  l.diffuse = 0.45f;
  l.specular = 0.2f;
  fillLit(c, all, solid(rope), l);
}

// Caramel block with a cream swirl; the four files are turned copies so that
// a board full of twirls does not look stamped.
void drawTwirl(Canvas& c, int variant) {
  const V2 ctr{17.f, 17.f};
  Shape block = roundRect({1.5f, 1.5f, 32.5f, 32.5f}, 6.f);
  shadow(c, block, {0.5f, 1.f}, 0.8f, Color::black(0.35f));
  fill(c, offset(block, 0.8f), Color::hex(0x4a2508));
  const Color caramel = Color::hex(0xd07a2a), cream = Color::hex(0xfff1d2);
  const float turn = float(variant) * kPi * 0.5f;
  const float pitch = 6.2f;  // distance between neighbouring arms
  const float pu = c.pixelUnits();
  Paint swirl = [=](V2 p) {
    V2 q = rotate(p - ctr, -turn);
    float r = length(q);
    float a = std::atan2(q.y, q.x);
    // Archimedean spiral: phase grows with the radius and the angle.
    float phase = r / pitch - a / (2.f * kPi);
    float f = phase - std::floor(phase);
    float dist = std::abs(f - 0.5f) * pitch;  // distance to the middle of the cream arm
    float band = coverage(dist - pitch * 0.24f, pu);
    Color base = mix(caramel, darken(caramel, 0.35f), smoothstep(4.f, 17.f, r));
    return mix(base, cream, band);
  };
  Lighting l;
  l.dome = 6.f;
  l.ambient = 0.62f;
  l.diffuse = 0.5f;
  l.specular = 0.35f;
  fillLit(c, block, swirl, l);
  fill(c, circle(ctr, 2.2f), cream);
  glossInside(c, block, {10.f, 8.f}, {7.f, 3.f}, deg(-35.f), 0.55f);
}

// Chocolate block under thick white icing with drips and sprinkles.
void drawIcing(Canvas& c, int variant) {
  Rng rng("icing" + std::to_string(variant));
  Shape block = roundRect({1.5f, 1.5f, 32.5f, 32.5f}, 5.f);
  shadow(c, block, {0.5f, 1.f}, 0.8f, Color::black(0.35f));
  fill(c, offset(block, 0.8f), Color::hex(0x2e1608));
  Lighting l;
  l.dome = 4.f;
  l.ambient = 0.65f;
  l.diffuse = 0.5f;
  l.specular = 0.25f;
  fillLit(c, block, linearGradient({0.f, 0.f}, {0.f, 34.f}, {{0.f, Color::hex(0x8a4f2a)}, {1.f, Color::hex(0x5a2e14)}}), l);

  // Icing: the top part of the block plus rounded drips of random lengths.
  Shape top = intersect(block, rect({0.f, 0.f, 34.f, 15.f}));
  std::vector<Shape> parts{top};
  const int drips = 4 + variant % 2;
  for (int i = 0; i < drips; ++i) {
    float x = 4.5f + (25.f / float(drips - 1)) * float(i) + rng.range(-1.2f, 1.2f);
    float len = rng.range(17.f, 27.f);
    parts.push_back(capsule({x, 12.f}, {x, len}, rng.range(2.1f, 2.8f)));
  }
  Shape icing = intersect(smoothUnite(unite(parts), rect({0.f, 0.f, 34.f, 14.f}), 2.f), offset(block, -0.8f));
  fill(c, offset(icing, 0.5f), Color::hex(0x3a1c0a, 0.6f));
  Lighting li;
  li.dome = 2.5f;
  li.ambient = 0.78f;
  li.diffuse = 0.3f;
  li.specular = 0.45f;
  fillLit(c, icing, solid(Color::hex(0xfffaf4)), li);
  for (int i = 0; i < 9; ++i) {
    V2 p{rng.range(5.f, 29.f), rng.range(4.f, 12.f)};
    float a = rng.range(0.f, kPi);
    V2 d = V2{std::cos(a), std::sin(a)} * 1.1f;
    fill(c, capsule(p - d, p + d, 0.65f), balloonColour(rng.below(kColours)));
  }
  glossInside(c, icing, {10.f, 5.f}, {6.f, 2.2f}, deg(-20.f), 0.7f);
}

// Popcorn: a red and white striped bucket heaped with puffs.
void drawPopcorn(Canvas& c) {
  Rng rng("ing1");
  Shape bucket = offset(polygon({{6.5f, 13.f}, {25.5f, 13.f}, {22.5f, 29.5f}, {9.5f, 29.5f}}), 0.8f);
  std::vector<Shape> puffs;
  const V2 spots[] = {{9.f, 12.f}, {13.f, 9.5f}, {17.5f, 8.f}, {22.f, 10.f}, {24.f, 13.f}, {11.5f, 5.5f},
                      {16.5f, 4.2f}, {20.5f, 5.8f}, {8.f, 14.f}, {15.f, 12.f}, {19.5f, 12.5f}};
  for (V2 s : spots) puffs.push_back(circle(s, rng.range(2.6f, 3.4f)));
  Shape corn = unite(puffs);
  Shape all = unite(bucket, corn);
  shadow(c, all, {0.5f, 1.f}, 0.9f, Color::black(0.32f));
  fill(c, offset(all, 0.9f), Color::hex(0x3b1a10));
  Lighting l;
  l.ambient = 0.65f;
  l.diffuse = 0.5f;
  l.specular = 0.3f;
  const float pu = c.pixelUnits();
  Paint stripes = [pu](V2 p) {
    float u = (p.x - 16.f) / 4.f;
    float f = std::abs(u - std::round(u)) * 4.f;
    return mix(Color::hex(0xe8262b), Color::white(), coverage(f - 1.f, pu));
  };
  fillLit(c, bucket, stripes, l);
  // Each puff lit on its own so the heap looks lumpy.
  Lighting lp;
  lp.ambient = 0.7f;
  lp.diffuse = 0.45f;
  lp.specular = 0.2f;
  for (size_t i = 0; i < puffs.size(); ++i) {
    fill(c, offset(puffs[i], 0.45f), Color::hex(0xc98b2a, 0.8f));
    fillLit(c, puffs[i], solid(i % 3 == 0 ? Color::hex(0xfff0b0) : Color::hex(0xfffbe8)), lp);
  }
  fill(c, rect({6.f, 12.6f, 26.f, 14.4f}), Color::hex(0xb0161c));
  glossInside(c, bucket, {11.f, 18.f}, {2.f, 6.f}, 0.f, 0.5f);
}

}  // namespace

void addBoard(std::vector<ImageSpec>& out) {
  out.push_back({"jelly.png", 34, 34, drawJelly});
  out.push_back({"net.png", 34, 34, drawNet});
  for (int i = 1; i <= 4; ++i)
    out.push_back({"twirl" + std::to_string(i) + ".png", 34, 34, [i](Canvas& c) { drawTwirl(c, i - 1); }});
  for (int i = 1; i <= 3; ++i)
    out.push_back({"icing" + std::to_string(i) + ".png", 34, 34, [i](Canvas& c) { drawIcing(c, i); }});
  out.push_back({"ing1.png", 32, 32, drawPopcorn});
}

}  // namespace fq::art
