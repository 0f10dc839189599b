// The game's icon: the sky of the backdrop on a rounded tile, with the red
// heart balloon in front of the blue and yellow ones, their strings gathered
// below.
#include "icon.h"

#include "balloons.h"

namespace fq::art {

const std::vector<int>& iconSizes() {
  static const std::vector<int> sizes = {16, 24, 32, 48, 64, 128, 256};
  return sizes;
}

std::string iconPath(int size, const std::string& name) {
  const std::string n = std::to_string(size);
  return "hicolor/" + n + "x" + n + "/apps/" + name + ".png";
}

namespace {

void drawTile(Canvas& c, bool small) {
  // Small sizes fill more of the square: a margin of a pixel or two is all
  // they can spare.
  const float m = small ? 1.5f : 3.f;
  const Box box{m, m, 64.f - m, 64.f - m};
  Shape tile = roundRect(box, small ? 11.f : 13.f);
  if (!small) shadow(c, tile, {0.f, 1.2f}, 1.2f, Color::black(0.3f));
  fill(c, tile, Color::hex(0x1d4f8c));
  Shape face = roundRect({box.x0 + 1.6f, box.y0 + 1.6f, box.x1 - 1.6f, box.y1 - 1.6f}, small ? 9.6f : 11.6f);
  fill(c, face, linearGradient({0.f, box.y0}, {0.f, box.y1},
                               {{0.f, Color::hex(0x3f8fe0)}, {0.55f, Color::hex(0x6cb2f0)}, {1.f, Color::hex(0xb8e0fb)}}));
  // A cloud along the foot of the tile, as on the backdrop.
  Shape cloud = unite({circle({18.f, 60.f}, 9.f), circle({31.f, 57.f}, 10.f), circle({46.f, 60.f}, 9.f)});
  fill(c, intersect(cloud, face), Color::white(0.55f));
  glossInside(c, face, {32.f, box.y0 + 9.f}, {24.f, 7.f}, 0.f, 0.35f);
}

void drawString(Canvas& c, V2 from, V2 to, float width) {
  V2 mid = (from + to) * 0.5f + V2{1.2f, 0.f};
  fill(c, polyline({from, mid, to}, width), Color::white(0.9f));
}

}  // namespace

void drawAppIcon(Canvas& c) {
  const bool small = c.scale() * 64.f < 32.f;
  drawTile(c, small);
  if (small) {
    drawBalloon(c, makeBalloon(0, {32.f, 30.f}, 50.f));
    return;
  }
  const Balloon bunch[] = {
      makeBalloon(3, {19.f, 22.f}, 27.f),  // blue diamond, behind on the left
      makeBalloon(1, {45.f, 21.f}, 27.f),  // yellow star, behind on the right
      makeBalloon(0, {32.f, 31.f}, 32.f),  // red heart in front
  };
  const V2 gather{31.f, 58.f};
  for (const Balloon& b : bunch) {
    const Box k = b.knot.bounds;
    drawString(c, {(k.x0 + k.x1) * 0.5f, k.y1 - 0.4f}, gather, 1.3f);
  }
  for (const Balloon& b : bunch) drawBalloon(c, b);
}

}  // namespace fq::art
