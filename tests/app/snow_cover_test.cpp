// The snowfall is a light touch over the screens it falls on: over 30 s of
// snow on the mode selection and on the main screen, sampled every 500 ms
// at scales 1 and 2, the flakes change only a small share of the screen's
// pixels by a visible amount, never cover much of any text, and the frame
// rasterises for them no more than a flake that fills a small part of its
// frame needs.
//
// Each sample draws the frame as it is, then the same frame with every flake
// hidden (nothing else moves between the two), and compares them pixel by
// pixel: a pixel is changed by the snow when a colour channel differs by more
// than 48 of 255. A text's box is the upright box in content units around it
// as drawn (turned groups and scale included; a boxed text's whole box).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "effects/trimmed.h"
#include "support/headless_game.h"

namespace {

using eng::DisplayObject;
using eng::Group;
using eng::ImageObject;
using eng::Kind;
using eng::TextObject;

constexpr int kChanged = 48;  // of 255, in any colour channel
constexpr double kMaxScreenShare = 0.10;
constexpr double kMaxTextCover = 0.25;
constexpr int kSnowMs = 30000, kSampleMs = 500;

// Every leaf the scene walk draws, in drawing order.
void forEachShown(DisplayObject& o, float parentAlpha, const std::function<void(DisplayObject&)>& fn) {
    if (!o.isVisible) return;
    float alpha = parentAlpha * std::clamp(o.alpha, 0.0f, 1.0f);
    if (alpha <= 0) return;
    if (o.isGroup()) {
        for (const auto& c : static_cast<Group&>(o).children()) forEachShown(*c, alpha, fn);
        return;
    }
    fn(o);
}

bool isFlake(const DisplayObject& o) {
    return o.kind() == Kind::Image && static_cast<const ImageObject&>(o).file == "snow.png";
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// What the snow does to one frame.
struct Sample {
    double screenShare = 0;  // of the screen's pixels, changed
    double worstCover = 0;   // the most covered text's changed share of its box
    std::string worstText;
    int flakes = 0;
    double snowPixels = 0;   // the flakes' drawn quads, in pixels at scale 1
    double framePixels = 0;  // the same flakes' whole frames (100 by 100 units each, scaled)
};

// The worst of a run of samples.
struct Worst {
    double share = 0, cover = 0;
    int shareAt = 0, coverAt = 0;
    std::string text;
    void add(const Sample& s, int t) {
        if (s.screenShare > share) share = s.screenShare, shareAt = t;
        if (s.worstCover > cover) cover = s.worstCover, coverAt = t, text = s.worstText;
    }
};

struct Case {
    const char* screen;
    const char* script;  // from launch to where the sampling starts
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.screen; }

struct SnowCover : testsupport::HeadlessGame, ::testing::WithParamInterface<Case> {
    SnowCover() : HeadlessGame("fq-snow-cover") {}
    void SetUp() override { startGame(); }

    // Draws the frame at `scale` with and without the flakes; `keep`, when
    // given, receives the frame with them (the caller frees it).
    Sample sample(float scale, SDL_Surface** keep = nullptr) {
        Sample s;
        const game::TrimmedPicture* trim = game::trimmedPicture("snow.png");
        std::vector<std::pair<std::string, eng::Bounds>> texts;
        std::vector<DisplayObject*> flakes;
        forEachShown(rt.stage(), 1, [&](DisplayObject& o) {
            if (isFlake(o)) {
                const auto& img = static_cast<const ImageObject&>(o);
                double area = std::fabs(img.contentTransform().determinant()) * img.width * img.height;
                s.snowPixels += area;
                s.framePixels += trim ? area * trim->wholeWidth * trim->wholeHeight / (trim->width * trim->height) : area;
                flakes.push_back(&o);
            } else if (o.kind() == Kind::Text && !blank(static_cast<const TextObject&>(o).text())) {
                texts.emplace_back(static_cast<const TextObject&>(o).text(), o.contentBounds());
            }
        });
        s.flakes = static_cast<int>(flakes.size());

        SDL_Surface* with = host.renderSurface(scale);
        for (auto* f : flakes) f->isVisible = false;
        SDL_Surface* without = host.renderSurface(scale);
        for (auto* f : flakes) f->isVisible = true;
        EXPECT_TRUE(with && without);
        if (!with || !without) return s;
        EXPECT_EQ(with->format->BytesPerPixel, 4);
        EXPECT_EQ(without->format->format, with->format->format);

        const int w = with->w, h = with->h;
        std::vector<unsigned char> changed(static_cast<size_t>(w) * h, 0);
        long count = 0;
        for (int y = 0; y < h; ++y) {
            const auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(with->pixels) + y * with->pitch);
            const auto* b =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(without->pixels) + y * without->pitch);
            for (int x = 0; x < w; ++x) {
                Uint8 ca[3], cb[3];
                SDL_GetRGB(a[x], with->format, &ca[0], &ca[1], &ca[2]);
                SDL_GetRGB(b[x], without->format, &cb[0], &cb[1], &cb[2]);
                int most = 0;
                for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(ca[k] - cb[k]));
                if (most > kChanged) {
                    changed[static_cast<size_t>(y) * w + x] = 1;
                    ++count;
                }
            }
        }
        s.screenShare = static_cast<double>(count) / (static_cast<double>(w) * h);
        for (const auto& [text, box] : texts) {
            int x0 = std::max(0, static_cast<int>(std::floor(box.xMin * scale)));
            int y0 = std::max(0, static_cast<int>(std::floor(box.yMin * scale)));
            int x1 = std::min(w, static_cast<int>(std::ceil(box.xMax * scale)));
            int y1 = std::min(h, static_cast<int>(std::ceil(box.yMax * scale)));
            if (x1 <= x0 || y1 <= y0) continue;  // off the screen
            long in = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) in += changed[static_cast<size_t>(y) * w + x];
            double cover = static_cast<double>(in) / (static_cast<double>(x1 - x0) * (y1 - y0));
            if (cover > s.worstCover) s.worstCover = cover, s.worstText = text;
        }
        if (keep) *keep = with;
        else SDL_FreeSurface(with);
        SDL_FreeSurface(without);
        return s;
    }
};

TEST_P(SnowCover, IsALightTouch) {
    const Case& c = GetParam();
    run(c.script);
    ASSERT_TRUE(game.particles().facility().isActive("snowing"));
    Worst worst[2];
    int samples = 0, flakes = 0;
    double snowPixels = 0, framePixels = 0;
    SDL_Surface* last = nullptr;
    for (int t = 0; t <= kSnowMs; t += kSampleMs) {
        if (t > 0) run("advance " + std::to_string(kSampleMs) + "\n");
        Sample one = sample(1);
        worst[0].add(one, t);
        if (last) SDL_FreeSurface(last);
        worst[1].add(sample(2, &last), t);
        ++samples;
        flakes += one.flakes;
        snowPixels += one.snowPixels;
        framePixels += one.framePixels;
    }
    std::printf("snow over %s, %d samples of %d ms:\n", c.screen, samples, kSampleMs);
    for (int k = 0; k < 2; ++k)
        std::printf("  scale %d: most pixels changed %.2f%% (at %d ms), worst text cover %.1f%% (\"%s\" at %d ms)\n",
                    k + 1, worst[k].share * 100, worst[k].shareAt, worst[k].cover * 100, worst[k].text.c_str(),
                    worst[k].coverAt);
    std::printf("  %.1f flakes a frame rasterise %.0f pixels at scale 1 (their whole frames: %.0f)\n",
                static_cast<double>(flakes) / samples, snowPixels / samples, framePixels / samples);
    std::filesystem::path out = std::filesystem::path(FQ_TEST_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(out);
    if (last) IMG_SavePNG(last, (out / ("snow_over_" + std::string(c.screen) + ".png")).c_str());
    SDL_FreeSurface(last);

    EXPECT_GT(flakes, samples * 5) << "snow falls all along";
    for (int k = 0; k < 2; ++k) {
        EXPECT_LT(worst[k].share, kMaxScreenShare)
            << "at scale " << k + 1 << " the snow washes out the screen at " << worst[k].shareAt << " ms";
        EXPECT_LE(worst[k].cover, kMaxTextCover)
            << "at scale " << k + 1 << " the snow hides \"" << worst[k].text << "\" at " << worst[k].coverAt << " ms";
    }
    // What is drawn of a flake (its kept box) is at most 45% of its frame:
    // half of the 94 by 96 units of 100 by 100 that the first flake took.
    EXPECT_LT(snowPixels, 0.45 * framePixels);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SnowCover,
    ::testing::Values(
        // The snow has fallen for 5 s when the buttons have landed.
        Case{"choosemain", "advance 9000\npress image:playbtn.png\nadvance 4000\n"},
        // From its first flakes on, over the logo.
        Case{"mainscreen", "advance 8500\n"}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.screen); });

}  // namespace
