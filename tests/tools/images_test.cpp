// Checks the generated image folder against what the game loads: every image
// is there at its base size and at exactly twice that size as "@2x", decodes,
// the particle pictures are trimmed to what shows and where the game places
// them,
// the frames that screens tint carry no colour of their own, the six balloons
// are told apart by colour (also with colour-blind vision) and by silhouette,
// striped pieces read as the other direction when turned, and the generator
// draws the same bytes every time.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "effects/trimmed.h"

namespace {

namespace fs = std::filesystem;

const std::string kDir = FQ_TEST_RESOURCE_DIR;

struct Expected {
  const char* name;
  int w, h;
};

void PrintTo(const Expected& e, std::ostream* os) { *os << e.name << " " << e.w << "x" << e.h; }

// Every image the game places, at its size in content units.
constexpr Expected kImages[] = {
    {"candya.png", 32, 32}, {"candyb.png", 32, 32}, {"candyc.png", 32, 32}, {"candyd.png", 32, 32},
    {"candye.png", 32, 32}, {"candyf.png", 32, 32}, {"candya1.png", 34, 34}, {"candyb1.png", 34, 34},
    {"candyc1.png", 34, 34}, {"candyd1.png", 34, 34}, {"candye1.png", 34, 34}, {"candyf1.png", 34, 34},
    {"candya2.png", 32, 32}, {"candyb2.png", 32, 32}, {"candyc2.png", 32, 32}, {"candyd2.png", 32, 32},
    {"candye2.png", 32, 32}, {"candyf2.png", 32, 32}, {"candyam.png", 32, 32}, {"candybm.png", 32, 32},
    {"candycm.png", 32, 32}, {"candydm.png", 32, 32}, {"candyem.png", 32, 32}, {"candyfm.png", 32, 32},
    {"candyz.png", 32, 32},
    {"jelly.png", 34, 34}, {"net.png", 34, 34}, {"twirl1.png", 34, 34}, {"twirl2.png", 34, 34},
    {"twirl3.png", 34, 34}, {"twirl4.png", 34, 34}, {"icing1.png", 34, 34}, {"icing2.png", 34, 34},
    {"icing3.png", 34, 34}, {"ing1.png", 32, 32},
    {"pop.png", 100, 100}, {"popa.png", 75, 75}, {"popb.png", 75, 75}, {"popc.png", 75, 75},
    {"popd.png", 75, 75}, {"pope.png", 75, 75}, {"popf.png", 75, 75}, {"snow.png", 100, 100},
    {"spark.png", 32, 32}, {"smoke.png", 64, 64}, {"colored_stars.png", 40, 40},
    {"whitebox.png", 50, 50}, {"whitebox1.png", 65, 65}, {"bigwhitebox.png", 160, 45},
    {"bar2.png", 320, 10}, {"bar3.png", 320, 8}, {"bg2.jpg", 500, 710},
    {"playbtn.png", 90, 90}, {"resume.png", 50, 50}, {"btnhome.png", 35, 35}, {"btnlevel.png", 35, 35},
    {"btnrestart.png", 35, 35}, {"btnnext.png", 35, 35}, {"homebtn.png", 40, 40}, {"homebtn2.png", 43, 50},
    {"leftarrow.png", 40, 40}, {"rightarrow.png", 40, 40}, {"settings.png", 35, 35}, {"exit.png", 25, 27},
    {"speakon.png", 35, 35}, {"speakoff.png", 35, 35}, {"fb.png", 35, 35}, {"fblike.png", 35, 35},
    {"twit.png", 30, 30}, {"heart.png", 20, 20}, {"quillory2.png", 50, 30},
    {"promoteframe.png", 176, 91}, {"promote_new.png", 58, 58}, {"promote_hot.png", 58, 58},
    {"promote_sale.png", 58, 58}, {"promote_free.png", 58, 58},
};

std::string doubleName(const std::string& name) {
  auto dot = name.rfind('.');
  return name.substr(0, dot) + "@2x" + name.substr(dot);
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Decoded picture as straight RGBA floats 0..1.
struct Picture {
  int w = 0, h = 0;
  std::vector<std::array<float, 4>> px;
  const std::array<float, 4>& at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

Picture loadPath(const std::string& path) {
  Picture p;
  Surface raw(IMG_Load(path.c_str()));
  if (!raw) return p;
  Surface s(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!s) return p;
  p.w = s->w;
  p.h = s->h;
  p.px.resize(size_t(p.w) * size_t(p.h));
  SDL_LockSurface(s.get());
  for (int y = 0; y < p.h; ++y) {
    auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
    for (int x = 0; x < p.w; ++x)
      for (int c = 0; c < 4; ++c) p.px[size_t(y) * size_t(p.w) + size_t(x)][size_t(c)] = float(row[x * 4 + c]) / 255.f;
  }
  SDL_UnlockSurface(s.get());
  return p;
}

Picture load(const std::string& file) { return loadPath(kDir + "/" + file); }

class Images : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_Init(0);
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  }
  static void TearDownTestSuite() {
    IMG_Quit();
    SDL_Quit();
  }
};

class EveryImage : public Images, public ::testing::WithParamInterface<Expected> {};

TEST_P(EveryImage, ExistsAtBaseAndDoubleSize) {
  const Expected& e = GetParam();
  for (int scale : {1, 2}) {
    std::string file = scale == 1 ? e.name : doubleName(e.name);
    SCOPED_TRACE(file);
    ASSERT_TRUE(fs::exists(kDir + "/" + file));
    Picture p = load(file);
    ASSERT_GT(p.w, 0) << "does not decode: " << IMG_GetError();
    // A trimmed picture holds the box the game places, of the whole one.
    int w = e.w, h = e.h;
    if (const game::TrimmedPicture* t = game::trimmedPicture(e.name)) {
      EXPECT_EQ(t->wholeWidth, e.w);
      EXPECT_EQ(t->wholeHeight, e.h);
      w = t->width;
      h = t->height;
    }
    EXPECT_EQ(p.w, w * scale);
    EXPECT_EQ(p.h, h * scale);
    // Something must be drawn: no blank pictures.
    float ink = 0.f;
    for (const auto& c : p.px) ink += c[3];
    EXPECT_GT(ink / float(p.px.size()), 0.02f);
  }
}

INSTANTIATE_TEST_SUITE_P(Folder, EveryImage, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<Expected>& param) {
                           std::string n = param.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Screens tint these, so their colour must come from the tint alone; and the
// frames must stay open in the middle, where the tinted square shows through.
TEST_F(Images, TintTargetsAreGreyOnly) {
  struct Target {
    const char* name;
    bool open;
    float minLightness;
  };
  const Target targets[] = {{"whitebox.png", true, 0.8f}, {"whitebox1.png", true, 0.8f},
                            {"bigwhitebox.png", true, 0.8f}, {"jelly.png", false, 0.8f}};
  for (const Target& t : targets) {
    for (const std::string& file : {std::string(t.name), doubleName(t.name)}) {
      SCOPED_TRACE(file);
      Picture p = load(file);
      ASSERT_GT(p.w, 0);
      int coloured = 0;
      double light = 0.0, weight = 0.0;
      for (const auto& c : p.px) {
        if (c[3] < 0.02f) continue;
        float hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
        if (hi - lo > 2.5f / 255.f) ++coloured;
        light += double((c[0] + c[1] + c[2]) / 3.f * c[3]);
        weight += double(c[3]);
      }
      EXPECT_EQ(coloured, 0);
      EXPECT_GT(light / weight, double(t.minLightness)) << "a tint target should be white, not grey";
      const auto& mid = p.at(p.w / 2, p.h / 2);
      if (t.open) {
        EXPECT_LT(mid[3], 0.01f) << "frame is not open in the middle";
      }
    }
  }
}

// Colour science for the balloon colours: sRGB -> linear -> CIE Lab, and the
// Machado et al. (2009) simulations of full protanopia, deuteranopia and
// tritanopia.
float toLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float toGamma(float c) { return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.f / 2.4f) - 0.055f; }

using Rgb = std::array<float, 3>;
using Matrix = std::array<std::array<float, 3>, 3>;

const Matrix kVisions[] = {
    {{{1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}}},
    {{{0.152286f, 1.052583f, -0.204868f}, {0.114503f, 0.786281f, 0.099216f}, {-0.003882f, -0.048116f, 1.051998f}}},
    {{{0.367322f, 0.860646f, -0.227968f}, {0.280085f, 0.672501f, 0.047413f}, {-0.011820f, 0.042940f, 0.968881f}}},
    {{{1.255528f, -0.076749f, -0.178779f}, {-0.078411f, 0.930809f, 0.147602f}, {0.004733f, 0.691367f, 0.303900f}}},
};
const char* kVisionNames[] = {"normal", "protanopia", "deuteranopia", "tritanopia"};

Rgb simulate(const Rgb& c, const Matrix& m) {
  Rgb lin{toLinear(c[0]), toLinear(c[1]), toLinear(c[2])};
  Rgb out{};
  for (size_t i = 0; i < 3; ++i)
    out[i] = toGamma(std::clamp(m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2], 0.f, 1.f));
  return out;
}

Rgb lab(const Rgb& c) {
  float r = toLinear(c[0]), g = toLinear(c[1]), b = toLinear(c[2]);
  float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
  float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.f / 116.f; };
  return {116.f * f(y) - 16.f, 500.f * (f(x) - f(y)), 200.f * (f(y) - f(z))};
}

float deltaE(const Rgb& a, const Rgb& b) {
  Rgb la = lab(a), lb = lab(b);
  return std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
}

// Average colour of the balloon's own body: opaque pixels that are neither
// outline-dark nor gloss-white.
Rgb bodyColour(const Picture& p) {
  Rgb sum{};
  float n = 0.f;
  for (const auto& c : p.px) {
    if (c[3] < 0.99f) continue;
    float hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    if (hi < 0.3f || lo > 0.9f) continue;
    for (size_t i = 0; i < 3; ++i) sum[i] += c[i];
    n += 1.f;
  }
  return {sum[0] / n, sum[1] / n, sum[2] / n};
}

std::vector<bool> silhouette(const Picture& p, int dx = 0, int dy = 0, int w = -1, int h = -1) {
  if (w < 0) w = p.w;
  if (h < 0) h = p.h;
  std::vector<bool> m(size_t(w) * size_t(h), false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sx = x + dx, sy = y + dy;
      if (sx >= 0 && sy >= 0 && sx < p.w && sy < p.h) m[size_t(y) * size_t(w) + size_t(x)] = p.at(sx, sy)[3] > 0.5f;
    }
  return m;
}

float overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
  size_t both = 0, any = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    any += a[i] || b[i];
  }
  return any ? float(both) / float(any) : 1.f;
}

const char kColourIds[] = "abcdef";

TEST_F(Images, BalloonColoursStayApartForEveryVision) {
  std::vector<Rgb> colours;
  for (int i = 0; i < 6; ++i) colours.push_back(bodyColour(load(std::string("candy") + kColourIds[i] + "@2x.png")));
  for (size_t v = 0; v < std::size(kVisions); ++v) {
    // Normal vision must keep them far apart; simulated colour blindness
    // still clearly apart (shapes carry the rest).
    const float minimum = v == 0 ? 30.f : 15.f;
    for (int i = 0; i < 6; ++i)
      for (int j = i + 1; j < 6; ++j)
        EXPECT_GT(deltaE(simulate(colours[size_t(i)], kVisions[v]), simulate(colours[size_t(j)], kVisions[v])), minimum)
            << kVisionNames[v] << ": " << kColourIds[i] << " vs " << kColourIds[j];
  }
}

TEST_F(Images, BalloonSilhouettesDifferPairwise) {
  std::vector<std::vector<bool>> masks;
  for (int i = 0; i < 6; ++i) masks.push_back(silhouette(load(std::string("candy") + kColourIds[i] + "@2x.png")));
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j)
      EXPECT_LT(overlap(masks[size_t(i)], masks[size_t(j)]), 0.85f) << kColourIds[i] << " vs " << kColourIds[j];
}

// Specials keep the shape of their colour, so the shape cue holds for them too.
TEST_F(Images, SpecialsKeepTheirColoursSilhouette) {
  for (int i = 0; i < 6; ++i) {
    const std::string id(1, kColourIds[i]);
    std::vector<bool> plain = silhouette(load("candy" + id + "@2x.png"));
    // The striped piece is 34 units with the same balloon in the middle.
    std::vector<bool> striped = silhouette(load("candy" + id + "1@2x.png"), 2, 2, 64, 64);
    std::vector<bool> wrapped = silhouette(load("candy" + id + "2@2x.png"));
    std::vector<bool> mystery = silhouette(load("candy" + id + "m@2x.png"));
    EXPECT_GT(overlap(plain, striped), 0.95f) << id << " striped";
    EXPECT_GT(overlap(plain, wrapped), 0.9f) << id << " wrapped";
    EXPECT_GT(overlap(plain, mystery), 0.95f) << id << " mystery";
  }
}

// The board turns a striped picture by 90 degrees for the other direction, so
// the stripes must run straight down the unturned picture. What the stripes
// add to the plain balloon changes a lot from column to column and little
// from row to row.
TEST_F(Images, StripesRunVertically) {
  for (int i = 0; i < 6; ++i) {
    const std::string id(1, kColourIds[i]);
    Picture plain = load("candy" + id + "@2x.png");
    Picture striped = load("candy" + id + "1@2x.png");
    ASSERT_EQ(plain.w, 64);
    ASSERT_EQ(striped.w, 68);
    // The striped balloon sits 1 unit (2 pixels) in from each side.
    auto opaque = [&](int x, int y) { return plain.at(x, y)[3] > 0.99f && striped.at(x + 2, y + 2)[3] > 0.99f; };
    auto added = [&](int x, int y) {
      const auto& a = striped.at(x + 2, y + 2);
      const auto& b = plain.at(x, y);
      return (a[0] + a[1] + a[2]) / 3.f - (b[0] + b[1] + b[2]) / 3.f;
    };
    double across = 0.0, down = 0.0;
    for (int y = 1; y < 64; ++y)
      for (int x = 1; x < 64; ++x) {
        if (!opaque(x, y) || !opaque(x - 1, y) || !opaque(x, y - 1)) continue;
        across += std::abs(added(x, y) - added(x - 1, y));
        down += std::abs(added(x, y) - added(x, y - 1));
      }
    EXPECT_GT(across, 2.5 * down) << id;
  }
}

// The backdrop lies behind every piece and every text: bright and soft.
TEST_F(Images, BackdropIsBrightAndSoft) {
  Picture p = load("bg2.jpg");
  ASSERT_EQ(p.w, 500);
  std::vector<float> lum;
  // The part the 320 x 480 content area shows, centred.
  for (int y = 115; y < 595; ++y)
    for (int x = 90; x < 410; ++x) {
      const auto& c = p.at(x, y);
      lum.push_back(0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]);
    }
  std::sort(lum.begin(), lum.end());
  float low = lum[lum.size() / 20], high = lum[lum.size() * 19 / 20];
  EXPECT_GT(low, 0.3f) << "too dark for a bright sky";
  EXPECT_LT(high - low, 0.45f) << "too much contrast behind the pieces";
  // And not a flat fill either.
  EXPECT_GT(high - low, 0.05f);
}

// The particle pictures are cut down to what shows: a clear unit is left on
// each side (for a smoothed draw to fade out over), but no more than that at
// both sizes, unless the box reaches the whole picture's edge there.
TEST_F(Images, TrimmedPicturesKeepOneClearUnitAroundWhatShows) {
  for (const game::TrimmedPicture& t : game::kTrimmedPictures) {
    SCOPED_TRACE(std::string(t.file));
    // Clear margin in units on each side: left, top, right, bottom.
    std::array<float, 4> least{1e9f, 1e9f, 1e9f, 1e9f};
    for (int scale : {1, 2}) {
      Picture p = load(scale == 1 ? std::string(t.file) : doubleName(std::string(t.file)));
      ASSERT_EQ(p.w, t.width * scale);
      int x0 = p.w, y0 = p.h, x1 = -1, y1 = -1;
      for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
          if (p.at(x, y)[3] > 0.f) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      ASSERT_GE(x1, 0) << "nothing shows";
      const std::array<int, 4> clear{x0, y0, p.w - 1 - x1, p.h - 1 - y1};
      for (size_t side = 0; side < 4; ++side) least[side] = std::min(least[side], float(clear[side]) / float(scale));
    }
    const std::array<bool, 4> atEdge{t.left == 0, t.top == 0, t.left + t.width == t.wholeWidth,
                                     t.top + t.height == t.wholeHeight};
    for (size_t side = 0; side < 4; ++side) {
      SCOPED_TRACE("side " + std::to_string(side));
      EXPECT_LT(least[side], 2.f) << "more margin kept than needed";
      if (!atEdge[side]) {
        EXPECT_GE(least[side], 1.f) << "no clear unit around what shows";
      }
    }
  }
}

// The trimmed files, put back at the place the game gives them in the whole
// picture, are the whole picture as drawn: nothing that shows was cut off,
// and every pixel lands where it was.
TEST_F(Images, TrimmedPicturesLoseNothingThatShows) {
  if (std::string(FQ_IMAGEGEN).empty()) GTEST_SKIP() << "no generator in a build with prebuilt resources";
  fs::path tmp = fs::temp_directory_path() / ("fq_images_whole_" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  for (const game::TrimmedPicture& t : game::kTrimmedPictures) {
    const std::string name(t.file);
    std::string cmd = std::string("\"") + FQ_IMAGEGEN + "\" --out \"" + tmp.string() + "\" --only " + name +
                      " --untrimmed > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (int scale : {1, 2}) {
      const std::string file = scale == 1 ? name : doubleName(name);
      SCOPED_TRACE(file);
      Picture kept = load(file);
      Picture whole = loadPath((tmp / file).string());
      ASSERT_EQ(whole.w, t.wholeWidth * scale);
      ASSERT_EQ(whole.h, t.wholeHeight * scale);
      ASSERT_EQ(kept.w, t.width * scale);
      int wrong = 0, lost = 0;
      for (int y = 0; y < whole.h; ++y)
        for (int x = 0; x < whole.w; ++x) {
          int kx = x - t.left * scale, ky = y - t.top * scale;
          if (kx >= 0 && ky >= 0 && kx < kept.w && ky < kept.h) {
            wrong += whole.at(x, y) != kept.at(kx, ky);
          } else {
            lost += whole.at(x, y)[3] > 0.f;
          }
        }
      EXPECT_EQ(wrong, 0) << "pixels that moved or changed";
      EXPECT_EQ(lost, 0) << "pixels that showed outside the kept box";
    }
  }
  fs::remove_all(tmp);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Drawing again gives the very same bytes, and the folder holds the current art.
TEST_F(Images, GeneratorIsDeterministic) {
  if (std::string(FQ_IMAGEGEN).empty()) GTEST_SKIP() << "no generator in a build with prebuilt resources";
  fs::path tmp = fs::temp_directory_path() / ("fq_images_test_" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  for (const char* name : {"candya1.png", "candyz.png", "promote_sale.png", "bg2.jpg", "popa.png"}) {
    std::string cmd = std::string("\"") + FQ_IMAGEGEN + "\" --out \"" + tmp.string() + "\" --only " + name + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const std::string& file : {std::string(name), doubleName(name)}) {
      std::string fresh = readFile((tmp / file).string());
      EXPECT_FALSE(fresh.empty()) << file;
      EXPECT_TRUE(fresh == readFile(kDir + "/" + file)) << file << " differs from the resource folder";
    }
  }
  fs::remove_all(tmp);
}

}  // namespace

namespace {

// The menu icon, in the build's icon theme folder, which the installation
// copies to share/icons: every size the desktop asks for, square, a tile with clear
// rounded corners and the red heart balloon at its centre.
TEST_F(Images, IconAtEveryThemeSize) {
  const fs::path theme = fs::path(FQ_TEST_ICON_DIR) / "hicolor";
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(theme)) found.push_back(e.path().filename().string());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"128x128", "16x16", "24x24", "256x256", "32x32", "48x48", "64x64"}));
  for (int n : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string size = std::to_string(n) + "x" + std::to_string(n);
    SCOPED_TRACE(size);
    Picture p = loadPath((theme / size / "apps" / "fizzlum-quirk.png").string());
    ASSERT_EQ(p.w, n) << IMG_GetError();
    ASSERT_EQ(p.h, n);
    for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}}) EXPECT_LT(p.at(x, y)[3], 0.1f);
    int opaque = 0;
    for (const auto& c : p.px) opaque += c[3] > 0.9f;
    EXPECT_GT(float(opaque) / float(p.px.size()), 0.7f) << "the tile fills most of the square";
    const auto& mid = p.at(n / 2, n / 2);
    EXPECT_GT(mid[3], 0.99f);
    EXPECT_GT(mid[0], 0.5f);
    EXPECT_GT(mid[0], 2.f * mid[2]) << "red heart at the centre";
  }
}

}  // namespace
