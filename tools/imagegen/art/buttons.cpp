// Buttons and icons: glossy buttons with white glyphs that say what they do
// (house, level grid, circular arrow, arrows, play triangle, speaker, thumbs
// up, bird, gear, close cross), the heart and the maker's badge.
#include <string>

#include "balloons.h"
#include "catalog.h"

namespace fq::art {

namespace {

// Glyphs are designed in a 20-unit box centred on the origin and placed with
// `at` (centre) and `s` (size of that box in units).
Shape place(const Shape& g, V2 at, float s) { return translated(scaled(g, s / 20.f, {0.f, 0.f}), at); }

// The roof grows by 0.8, so its lower edge reaches y = 0.3 and overlaps the body, which starts at
// y = -2. The parts join without a seam.
Shape houseGlyph() {
  Shape roof = offset(polygon({{0.f, -9.f}, {9.5f, -0.5f}, {-9.5f, -0.5f}}), 0.8f);
  Shape body = roundRect({-6.5f, -2.f, 6.5f, 8.5f}, 1.f);
  Shape chimney = rect({4.f, -8.5f, 6.6f, -3.f});
  Shape door = roundRect({-2.f, 2.5f, 2.f, 9.5f}, 1.f);
  // The door is cut out last, from the whole union. It runs to y = 9.5, past the body's bottom at
  // 8.5, so the opening goes right through the lower edge.
  return subtract(unite({roof, body, chimney}), door);
}

Shape gridGlyph() {
  std::vector<Shape> cells;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      // Centres lie at -6.5, 0 and 6.5 and each cell is 5.2 wide. That leaves gaps of 1.3 and an
      // outer reach of 9.1, inside the design box.
      V2 c{float(i) * 6.5f, float(j) * 6.5f};
      cells.push_back(roundRect({c.x - 2.6f, c.y - 2.6f, c.x + 2.6f, c.y + 2.6f}, 1.f));
    }
  return unite(cells);
}

Shape restartGlyph() {
  // Clockwise from the upper right, round the bottom and up the left side,
  // with the head at the upper left pointing on round towards the gap.
  const V2 c{0.f, 0.8f};
  // Y points down, so growing angles run clockwise on screen. The sweep of 250 degrees leaves a
  // gap of 110 for the arrow head.
  const float r = 6.4f, a0 = deg(-45.f), a1 = deg(205.f);
  Shape ring = arc(c, r, 3.2f, a0, a1);
  V2 radial{std::cos(a1), std::sin(a1)};
  V2 tangent{-radial.y, radial.x};  // clockwise on screen
  V2 end = c + radial * r;
  // The tip lies 5.2 ahead of the ring's end along the tangent. The two rear corners sit 4.2 to
  // either side and 0.6 back, so the head overlaps the ring.
  Shape head = offset(polygon({end + tangent * 5.2f, end + radial * 4.2f - tangent * 0.6f, end - radial * 4.2f - tangent * 0.6f}), 0.4f);
  return unite(ring, head);
}

Shape rightArrowGlyph() {
  return offset(polygon({{-7.5f, -2.6f}, {0.5f, -2.6f}, {0.5f, -7.5f}, {8.5f, 0.f}, {0.5f, 7.5f}, {0.5f, 2.6f}, {-7.5f, 2.6f}}), 0.9f);
}

// The triangle is placed by its centroid, not its extent: the x values average (-5 - 5 + 8.5) / 3
// = -0.5, close to the origin, so it looks centred on a round button.
Shape playGlyph() { return offset(polygon({{-5.f, -8.f}, {8.5f, 0.f}, {-5.f, 8.f}}), 1.4f); }

Shape speakerGlyph() {
  Shape box = roundRect({-8.5f, -3.2f, -4.f, 3.2f}, 0.8f);
  Shape cone = offset(polygon({{-5.f, -3.2f}, {1.f, -8.f}, {1.f, 8.f}, {-5.f, 3.2f}}), 0.6f);
  return unite(box, cone);
}

// Kept apart from the speaker so that drawSpeaker can leave the waves out when the sound is off.
// Both arcs share one centre, which makes them concentric.
Shape wavesGlyph() {
  return unite(arc({0.5f, 0.f}, 4.4f, 2.f, deg(-50.f), deg(50.f)), arc({0.5f, 0.f}, 8.2f, 2.f, deg(-52.f), deg(52.f)));
}

// Unlike the other glyphs, this one takes its centre, span and stroke width directly in canvas
// units, so it must not go through place as well.
Shape crossGlyph(V2 at, float s, float w) {
  float h = s * 0.5f;
  return unite(capsule(at + V2{-h, -h}, at + V2{h, h}, w * 0.5f), capsule(at + V2{-h, h}, at + V2{h, -h}, w * 0.5f));
}

Shape thumbsUpGlyph() {
  Shape cuff = roundRect({-9.f, -1.5f, -4.8f, 9.f}, 1.f);
  Shape palm = roundRect({-3.8f, -2.f, 7.5f, 9.f}, 2.6f);
  Shape thumb = capsule({-2.2f, 0.f}, {0.6f, -8.f}, 2.4f);
  Shape hand = smoothUnite(palm, thumb, 1.5f);
  // Gaps between the folded fingers.
  std::vector<Shape> gaps;
  // The slits run to x = 9, beyond the palm's edge at 7.5, so they open at the side and divide the
  // hand into fingers.
  for (float y : {2.2f, 4.6f, 6.9f}) gaps.push_back(capsule({2.5f, y}, {9.f, y}, 0.35f));
  return unite(cuff, subtract(hand, unite(gaps)));
}

Shape birdGlyph() {
  Shape body = ellipse({-0.5f, 1.5f}, {7.f, 5.6f});
  Shape head = circle({4.2f, -3.5f}, 3.6f);
  Shape tail = polygon({{-6.f, 0.5f}, {-10.f, -3.5f}, {-8.5f, 3.5f}});
  Shape beak = polygon({{7.f, -4.4f}, {10.2f, -3.4f}, {7.2f, -2.2f}});
  Shape wing = rotated(ellipse({-1.5f, -1.5f}, {5.f, 2.4f}), deg(-25.f), {-1.5f, -1.5f});
  Shape bird = unite({smoothUnite(body, head, 1.5f), tail, beak});
  // The eye is cut after the wing and body are joined, so nothing covers it. The dark edge from
  // iconGlyph grows into this hole, which makes the eye read as a dark dot.
  return subtract(unite(bird, wing), circle({5.2f, -4.2f}, 0.9f));
}

Shape gearGlyph() {
  std::vector<Shape> parts{circle({0.f, 0.f}, 6.8f)};
  for (int i = 0; i < 8; ++i)
    parts.push_back(rotated(roundRect({-1.9f, -9.5f, 1.9f, -5.f}, 0.8f), float(i) * kPi / 4.f, {0.f, 0.f}));
  return subtract(unite(parts), circle({0.f, 0.f}, 2.8f));
}

// The glyphSize argument is a fraction of the button's diameter. On a 35-unit canvas r is 16.1, so
// 0.62 gives a glyph box of 32.2 * 0.62, about 20 units, which is the design size.
void buttonWithGlyph(Canvas& c, Color col, const Shape& glyph, float glyphSize, bool square = false) {
  const float W = c.widthUnits(), H = c.heightUnits();
  // Raising the centre by 2% of the height leaves 0.02 H above a button and 0.06 H below it on a
  // square canvas, where the drop shadow falls.
  const V2 ctr{W * 0.5f, H * 0.5f - H * 0.02f};
  const float r = std::min(W, H) * 0.46f;
  if (square)
    squareButton(c, {ctr.x - r, ctr.y - r, ctr.x + r, ctr.y + r}, r * 0.36f, col);
  else
    roundButton(c, ctr, r, col);
  iconGlyph(c, place(glyph, ctr, r * 2.f * glyphSize));
}

void drawSpeaker(Canvas& c, bool on) {
  const float W = c.widthUnits();
  const V2 ctr{W * 0.5f, W * 0.49f};
  const float r = W * 0.46f;
  roundButton(c, ctr, r, on ? Color::hex(0x2f8cf0) : Color::hex(0x8893a3));
  const float s = r * 1.25f;
  // Moved left to make room for the waves or the cross on the right.
  iconGlyph(c, place(speakerGlyph(), ctr + V2{-r * 0.12f, 0.f}, s));
  if (on) {
    iconGlyph(c, place(wavesGlyph(), ctr + V2{r * 0.06f, 0.f}, s));
  } else {
    // The cross starts about 0.07 r right of the centre, while the speaker ends just left of it,
    // so the two stay clear of each other.
    Shape x = crossGlyph(ctr + V2{r * 0.42f, 0.f}, r * 0.5f, r * 0.2f);
    iconGlyph(c, x, Color::hex(0xff4b3e));
  }
}

// Close button: a white disc with a red cross. Screens tint it gold, which
// turns the disc gold and keeps the cross dark, so both looks read as "close".
void drawExit(Canvas& c) {
  const float W = c.widthUnits();
  // Both coordinates come from the width. The 25 by 27 picture therefore has its two spare units
  // at the bottom, under the disc's shadow.
  const V2 ctr{W * 0.5f, W * 0.5f};
  const float r = W * 0.46f;
  Shape disc = circle(ctr, r);
  shadow(c, disc, {0.f, 1.3f}, 0.8f, Color::black(0.45f));
  fill(c, disc, Color::hex(0x5a4a40));
  Lighting l;
  l.dome = r * 0.4f;
  l.ambient = 0.8f;
  l.diffuse = 0.3f;
  l.specular = 0.35f;
  // The pale disc is 1.2 units smaller than the brown one beneath, which leaves the brown showing
  // as a rim.
  fillLit(c, circle(ctr, r - 1.2f), solid(Color::hex(0xfdfaf5)), l);
  Shape x = crossGlyph(ctr, r * 0.95f, r * 0.36f);
  // The grown dark copy must come before the red cross, or it would hide it instead of outlining
  // it.
  fill(c, offset(x, 0.7f), Color::hex(0x6e0f0f));
  fill(c, x, Color::hex(0xe62a22));
  glossInside(c, circle(ctr, r - 1.2f), ctr + V2{0.f, -r * 0.5f}, {r * 0.6f, r * 0.3f}, 0.f, 0.6f);
}

void drawArrow(Canvas& c, bool right) {
  const float W = c.widthUnits();
  const V2 ctr{W * 0.5f, W * 0.5f};
  Shape a = place(rightArrowGlyph(), ctr, W * 0.98f);
  // Mirroring the shape before anything is painted keeps the shadow, gradient and gloss the same
  // way round on both arrows. Mirroring a finished picture would flip the light too.
  if (!right) a = mirroredX(a, ctr.x);
  // Lengths below are designed for a 40-unit picture, and k carries them over to other widths.
  const float k = W / 40.f;
  shadow(c, a, V2{0.f, 1.2f} * k, 1.f * k, Color::black(0.4f));
  fill(c, offset(a, 1.4f * k), Color::hex(0x7a3d00));
  Lighting l;
  l.ambient = 0.68f;
  l.diffuse = 0.5f;
  l.specular = 0.4f;
  fillLit(c, a, linearGradient({0.f, ctr.y - 12.f * k}, {0.f, ctr.y + 12.f * k},
                               {{0.f, Color::hex(0xffe34d)}, {1.f, Color::hex(0xff9a1a)}}), l);
  glossInside(c, a, ctr + V2{0.f, -5.f * k}, V2{12.f, 3.5f} * k, 0.f, 0.55f);
}

void drawGear(Canvas& c) {
  const float W = c.widthUnits();
  const V2 ctr{W * 0.5f, W * 0.5f};
  // At 35 units the scale is 32.2 / 20 = 1.61, so the teeth reach 15.3 from the centre. With the
  // 1.1 rim that makes 16.4, within the half width of 17.5.
  Shape g = place(gearGlyph(), ctr, W * 0.92f);
  const float k = W / 35.f;
  shadow(c, g, V2{0.f, 1.f} * k, 0.8f * k, Color::black(0.4f));
  fill(c, offset(g, 1.1f * k), ink());
  Lighting l;
  l.dome = 3.f * k;
  l.ambient = 0.65f;
  l.diffuse = 0.5f;
  l.specular = 0.6f;
  fillLit(c, g, linearGradient({0.f, 0.f}, {0.f, W}, {{0.f, Color::hex(0xf4f6fa)}, {1.f, Color::hex(0xa6afbd)}}), l);
}

void drawHeart(Canvas& c) {
  const float W = c.widthUnits();
  const float k = W / 20.f;
  Shape h = offset(heart({W * 0.5f, W * 0.5f + 0.3f * k}, 16.f * k), 0.8f * k);
  shadow(c, h, V2{0.f, 0.7f} * k, 0.6f * k, Color::black(0.35f));
  fill(c, offset(h, 0.9f * k), Color::hex(0x6a0a14));
  Lighting l;
  l.ambient = 0.6f;
  l.diffuse = 0.55f;
  l.specular = 0.5f;
  fillLit(c, h, solid(Color::hex(0xf02a3c)), l);
  // The spot is given in canvas coordinates, not relative to the centre, and falls on the upper
  // left lobe.
  glossInside(c, h, V2{6.f, 6.f} * k, V2{2.6f, 1.6f} * k, deg(-40.f), 0.8f);
}

// Balloon-shaped home button for the mode screen, string and all.
void drawBalloonHome(Canvas& c) {
  const float W = c.widthUnits();
  const float k = W / 43.f;
  Balloon b = makeBalloon(4, {W * 0.5f, 19.5f * k}, 38.f * k);
  // Replaces the palette colour that belongs to index 4, so it has to happen before drawBalloon.
  b.colour = Color::hex(0xff8a1c);
  // The string goes down first so that the balloon lies over its upper end.
  fill(c, polyline({{W * 0.5f, 34.f * k}, {W * 0.5f - 2.5f * k, 40.f * k}, {W * 0.5f + 2.f * k, 45.f * k}, {W * 0.5f - 1.f * k, 49.f * k}},
                   1.1f * k),
       Color::hex(0x5a3a20));
  drawBalloon(c, b);
  iconGlyph(c, place(houseGlyph(), {W * 0.5f, 18.5f * k}, 20.f * k));
}

// The maker's badge: a quill over the name.
void drawMakerLogo(Canvas& c) {
  const float W = c.widthUnits(), H = c.heightUnits();
  Shape badge = roundRect({0.5f, 0.5f, W - 0.5f, H - 0.5f}, 7.f);
  fill(c, badge, Color::hex(0x2a1650));
  Lighting l;
  l.dome = 4.f;
  l.ambient = 0.7f;
  l.diffuse = 0.4f;
  l.specular = 0.3f;
  fillLit(c, roundRect({1.5f, 1.5f, W - 1.5f, H - 1.5f}, 6.f),
          linearGradient({0.f, 0.f}, {0.f, H}, {{0.f, Color::hex(0x8b4fe0)}, {1.f, Color::hex(0x4a2a9a)}}), l);
  // Quill: a long feather leaning to the right, with its nib at the bottom left.
  V2 nib{8.f, 25.f}, topEnd{22.f, 3.f};
  V2 dir = normalize(topEnd - nib), side{-dir.y, dir.x};
  std::vector<V2> vane;
  const int n = 10;
  for (int i = 0; i <= n; ++i) {
    // Starting at t = 0.25 leaves the lowest quarter of the quill as bare shaft.
    float t = 0.25f + 0.75f * float(i) / float(n);
    // The sine's argument runs from 0.15 to about 2.98, just short of pi, so the vane swells in
    // the middle and narrows to roughly half a unit at both ends.
    float w = 3.4f * std::sin(kPi * (t - 0.25f) / 0.75f * 0.9f + 0.15f);
    vane.push_back(nib + (topEnd - nib) * t + side * w);
  }
  // Walks back along the other, narrower side, so that the points form one closed outline that
  // does not cross itself.
  for (int i = n; i >= 0; --i) {
    float t = 0.25f + 0.75f * float(i) / float(n);
    float w = 2.4f * std::sin(kPi * (t - 0.25f) / 0.75f * 0.9f + 0.15f);
    vane.push_back(nib + (topEnd - nib) * t - side * w);
  }
  // Joining vane and shaft before the translucent fill avoids a brighter stripe where they
  // overlap.
  Shape feather = unite(polygon(vane), capsule(nib, topEnd, 0.45f));
  fill(c, feather, Color::white(0.35f));
  TextStyle st;
  st.font = boldFont();
  st.size = 11.f;
  V2 ext = measureText(st.font, st.size, c.scale(), "Quillory");
  // Shrinks the name in proportion when it is wider than the badge less 8 units: a measured 48
  // against 42 would take the size from 11 to 9.6.
  if (ext.x > W - 8.f) st.size *= (W - 8.f) / ext.x;
  st.fill = Color::white();
  st.shadow = Color::black(0.5f);
  st.shadowOffset = {0.f, 0.8f};
  drawText(c, "Quillory", {W * 0.5f, H * 0.52f}, st);
  fill(c, capsule({W * 0.5f - 12.f, H - 6.f}, {W * 0.5f + 12.f, H - 6.f}, 0.6f), Color::hex(0xffd34d));
}

}  // namespace

// The draw functions run after this function has returned, so the lambdas capture the local
// colours by value; references would dangle.
void addButtons(std::vector<ImageSpec>& out) {
  const Color green = Color::hex(0x2fbf4f), orange = Color::hex(0xff8a1c), blue = Color::hex(0x2f7cf6),
              violet = Color::hex(0xa04ff0), social = Color::hex(0x3b5bdb), sky = Color::hex(0x1d9bf0);
  out.push_back({"playbtn.png", 90, 90, [=](Canvas& c) { buttonWithGlyph(c, green, playGlyph(), 0.6f); }});
  out.push_back({"resume.png", 50, 50, [=](Canvas& c) { buttonWithGlyph(c, green, playGlyph(), 0.6f); }});
  out.push_back({"btnhome.png", 35, 35, [=](Canvas& c) { buttonWithGlyph(c, orange, houseGlyph(), 0.62f); }});
  out.push_back({"btnlevel.png", 35, 35, [=](Canvas& c) { buttonWithGlyph(c, blue, gridGlyph(), 0.58f); }});
  out.push_back({"btnrestart.png", 35, 35, [=](Canvas& c) { buttonWithGlyph(c, green, restartGlyph(), 0.62f); }});
  out.push_back({"btnnext.png", 35, 35, [=](Canvas& c) { buttonWithGlyph(c, violet, rightArrowGlyph(), 0.6f); }});
  out.push_back({"homebtn.png", 40, 40, [=](Canvas& c) { buttonWithGlyph(c, orange, houseGlyph(), 0.62f, true); }});
  // The 43-unit width matches the design width in drawBalloonHome, so k is 1 and the string's end
  // at y = 49 just fits the height of 50.
  out.push_back({"homebtn2.png", 43, 50, drawBalloonHome});
  out.push_back({"leftarrow.png", 40, 40, [](Canvas& c) { drawArrow(c, false); }});
  out.push_back({"rightarrow.png", 40, 40, [](Canvas& c) { drawArrow(c, true); }});
  out.push_back({"settings.png", 35, 35, drawGear});
  out.push_back({"exit.png", 25, 27, drawExit});
  out.push_back({"speakon.png", 35, 35, [](Canvas& c) { drawSpeaker(c, true); }});
  out.push_back({"speakoff.png", 35, 35, [](Canvas& c) { drawSpeaker(c, false); }});
  out.push_back({"fb.png", 35, 35, [=](Canvas& c) { buttonWithGlyph(c, social, thumbsUpGlyph(), 0.62f, true); }});
  out.push_back({"fblike.png", 35, 35, [=](Canvas& c) { buttonWithGlyph(c, social, thumbsUpGlyph(), 0.62f); }});
  out.push_back({"twit.png", 30, 30, [=](Canvas& c) { buttonWithGlyph(c, sky, birdGlyph(), 0.66f, true); }});
  out.push_back({"heart.png", 20, 20, drawHeart});
  out.push_back({"quillory2.png", 50, 30, drawMakerLogo});
}

}  // namespace fq::art
