// Lays the generated canvases out on the two review sheets.
#include "sheets.h"

#include <algorithm>
#include <cmath>

#include "art/common.h"
#include "raster/io.h"

using namespace fq::raster;
using fq::art::ImageSpec;

namespace {

// The two lists run in parallel: canvases[i] holds the picture of images[i]. A canvas of zero
// width counts as not found, so callers have only the null case to handle.
const Canvas* find(const std::vector<ImageSpec>& images, const std::vector<Canvas>& canvases, const std::string& name) {
  for (size_t i = 0; i < images.size(); ++i)
    if (images[i].name == name && canvases[i].width() > 0) return &canvases[i];
  return nullptr;
}

// Clips at the right and bottom edges only, so x0 and y0 must not be negative. The pattern starts
// with a dark cell at (x0, y0), wherever the area lies.
void checkerboard(Canvas& c, int x0, int y0, int w, int h, int cell) {
  for (int y = y0; y < y0 + h && y < c.height(); ++y)
    for (int x = x0; x < x0 + w && x < c.width(); ++x) {
      bool dark = ((x - x0) / cell + (y - y0) / cell) % 2 == 0;
      float v = dark ? 0.52f : 0.62f;
      c.at(x, y) = {v, v, v, 1.f};
    }
}

// Draws `src` tinted (multiplied) by `tint` at opacity, top-left at (dx, dy).
void stamp(Canvas& dst, const Canvas& src, int dx, int dy, Color tint = Color::white(), float opacity = 1.f) {
  // Tints a copy, because the same source canvas is stamped again for other tiles with other
  // tints. Alpha is left as it is.
  Canvas t = src;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) {
      Pixel& p = t.at(x, y);
      p.r *= tint.r; p.g *= tint.g; p.b *= tint.b;
    }
  compositeAt(dst, t, dx, dy, opacity);
}

void label(Canvas& c, const std::string& text, float cx, float cy, float size, Color col = Color::white()) {
  TextStyle st;
  // findFont remembers its answers, so asking again for every label costs only a map lookup.
  st.font = findFont("DejaVu Sans:bold");
  st.size = size;
  st.fill = col;
  st.shadow = Color::black(0.6f);
  st.shadowOffset = {1.f, 1.f};
  drawText(c, text, {cx, cy}, st);
}

}  // namespace

bool writeContactSheet(const std::vector<ImageSpec>& images, const std::vector<Canvas>& twice, const std::string& path) {
  const int cellW = 150, cellH = 160, box = 128, cols = 9;
  // Rounds up, so a part-filled last row gets its space: 20 images give 28 / 9 = 3 rows.
  const int rows = int((images.size() + cols - 1) / cols);
  // The extra 40 pixels hold the heading; every cell's y below is moved down by the same amount.
  Canvas sheet(cols * cellW, rows * cellH + 40, 1.f);
  sheet.clear(Color::grey(0.2f));
  label(sheet, "Fizzlum Quirk images (@2x, shrunk to fit where large)", float(cols * cellW) / 2.f, 20.f, 16.f);
  for (size_t i = 0; i < images.size(); ++i) {
    const Canvas& img = twice[i];
    // An image without a canvas leaves its cell blank, and the others keep their places.
    if (img.width() == 0) continue;
    int cx = int(i % cols) * cellW, cy = int(i / cols) * cellH + 40;
    checkerboard(sheet, cx + (cellW - box) / 2, cy + 4, box, box, 8);
    // Finds the smallest whole factor that fits both sides in the box: a width of 300 gives 150 at
    // factor 2, still too large, and 100 at factor 3. Images that already fit keep factor 1.
    int factor = 1;
    while (img.width() / factor > box || img.height() / factor > box) ++factor;
    Canvas shown = shrunk(img, factor);
    compositeAt(sheet, shown, cx + (cellW - shown.width()) / 2, cy + 4 + (box - shown.height()) / 2);
    std::string name = images[i].name + " " + std::to_string(images[i].width) + "x" + std::to_string(images[i].height);
    label(sheet, name, float(cx) + float(cellW) / 2.f, float(cy + box + 16), 10.f);
  }
  return saveImage(sheet, path);
}

bool writeBalloonsSheet(const std::vector<ImageSpec>& images, const std::vector<Canvas>& base,
                        const std::vector<Canvas>& twice, const std::string& path) {
  const Canvas* sky = find(images, twice, "bg2.jpg");
  // The sky is optional; without it the plain blue from clear() stays as the backdrop.
  const int cell = 80, left = 70, top = 50;
  // With these numbers gridW is 490 and boardX is 510. The sheet becomes 510 + 420 + 20 = 950 wide
  // and, as the boards need more height than the grid, 730 high.
  const int gridW = left + 5 * cell + 20;
  const int boardX = gridW + 20, tile = 35;
  // Balloon grid on the left; the mock board at 1x above the one at 2x on the right.
  const int width = boardX + 6 * tile * 2 + 20, height = std::max(top + 7 * cell + 20, top + 6 * tile * 3 + 50);
  Canvas sheet(width, height, 1.f);
  sheet.clear(Color::rgb(0.5f, 0.7f, 0.95f));
  if (sky) compositeAt(sheet, *sky, (width - sky->width()) / 2, (height - sky->height()) / 2);

  const char* heads[] = {"plain", "striped", "turned 90", "wrapped", "mystery"};
  for (int k = 0; k < 5; ++k) label(sheet, heads[k], float(left + k * cell + cell / 2), 25.f, 13.f);
  for (int i = 0; i < fq::art::kColours; ++i) {
    std::string id(1, fq::art::colourId(i));
    label(sheet, id, 30.f, float(top + i * cell + cell / 2), 16.f);
    // The second and third names are the same picture; the loop below turns the one in column 2.
    const std::string names[] = {"candy" + id + ".png", "candy" + id + "1.png", "candy" + id + "1.png",
                                 "candy" + id + "2.png", "candy" + id + "m.png"};
    for (int k = 0; k < 5; ++k) {
      const Canvas* img = find(images, twice, names[k]);
      // A missing picture leaves a gap in the grid rather than failing the sheet.
      if (!img) continue;
      Canvas shown = k == 2 ? rotated90(*img) : *img;
      compositeAt(sheet, shown, left + k * cell + (cell - shown.width()) / 2, top + i * cell + (cell - shown.height()) / 2);
    }
  }
  label(sheet, "bomb", 30.f, float(top + 6 * cell + cell / 2), 13.f);
  if (const Canvas* bomb = find(images, twice, "candyz.png"))
    compositeAt(sheet, *bomb, left + (cell - bomb->width()) / 2, top + 6 * cell + (cell - bomb->height()) / 2);

  // A mock board as the game shows it: once at base size, once at 2x.
  const char* layout[6] = {"a1bcde", "fz2eam", "cd~bfa", "b*ecLd", "aefbcb", "dcafeA"};
  // Indexed by strength, 0 to 3: the tint darkens as the strength rises, and 0 leaves the tile's
  // own colours.
  const Color pulp[4] = {Color::white(), Color::grey(0.55f), Color::grey(0.3f), Color::grey(0.1f)};
  for (int pass = 0; pass < 2; ++pass) {
    const int s = pass + 1;
    const auto& set = pass == 0 ? base : twice;
    // The 1x board is 210 wide, so a shift of 3 * 35 = 105 centres it over the 420 wide one. The
    // second board starts at 50 + 210 + 30 = 290.
    const int ox = boardX + (pass == 0 ? 3 * tile : 0), oy = pass == 0 ? top : top + 6 * tile + 30;
    for (int r = 0; r < 6; ++r)
      for (int col = 0; col < 6; ++col) {
        int tx = ox + col * tile * s, ty = oy + r * tile * s;
        const Canvas* jelly = find(images, set, "jelly.png");
        // A fixed scatter, so the sheet comes out the same on each run. At r = 1, col = 1 the sum
        // 10 divides by 5 and gives 1 + 2 = 3; at r = 1, col = 0 the sum 7 does not and gives 0.
        // The result stays within `pulp`.
        int strength = (r * 7 + col * 3) % 5 == 0 ? 1 + (r + col) % 3 : 0;
        if (jelly) {
          // The board gives each tile a one-unit black outline.
          for (int y = 0; y < 34 * s; ++y)
            for (int x = 0; x < 34 * s; ++x)
              if (x < s || y < s || x >= 33 * s || y >= 33 * s) sheet.blend(tx + x, ty + y, Color::black(), 1.f);
          stamp(sheet, *jelly, tx, ty, pulp[strength], strength ? 1.f : 0.9f);
        }
        char ch = layout[r][col];
        std::string name;
        bool turn = false, net = false;
        // Letters a to f name a plain picture directly; each other sign below stands for one fixed
        // picture. A sign with no branch leaves the name empty, so it has to be added here before
        // the layout can use it.
        if (ch >= 'a' && ch <= 'f') {
          name = std::string("candy") + ch + ".png";
        } else if (ch == '1') {
          name = "candyb1.png";
        } else if (ch == 'A') {
          name = "candyc1.png";
          turn = true;
        } else if (ch == '2') {
          name = "candyd2.png";
        } else if (ch == 'm') {
          name = "candyfm.png";
        } else if (ch == 'z') {
          name = "candyz.png";
        } else if (ch == '~') {
          name = "twirl2.png";
        } else if (ch == '*') {
          name = "ing1.png";
        } else if (ch == 'L') {
          name = "candya.png";
          net = true;
        }
        const Canvas* img = find(images, set, name);
        if (!img) continue;
        Canvas shown = turn ? rotated90(*img) : *img;
        // Centres the picture in its tile, then moves it 2 units right. At s = 2 a picture 60 wide
        // in a 68 wide tile starts 4 + 4 = 8 pixels in.
        int px = tx + (34 * s - shown.width()) / 2 + 2 * s, py = ty + (34 * s - shown.height()) / 2;
        compositeAt(sheet, shown, px, py);
        // The net goes on after the piece so that it lies over it.
        if (net)
          if (const Canvas* n = find(images, set, "net.png")) compositeAt(sheet, *n, tx + 2 * s, ty + s);
      }
  }
  return saveImage(sheet, path);
}
