// The particles module: its emitters, the snowfall switches with their chime,
// the three slots of each fragment family, and a headless picture of snow
// and bursts (written to the build tree for a look).
#include "effects/particles.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "../sound/fake_audio.h"
#include "effects/trimmed.h"
#include "engine/backends/headless/headless_host.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

struct ParticlesModule : ::testing::Test {
    eng::Runtime rt{5};
    FakeAudio audio;
    GameConfig gameconfig{nullptr, &rt};
    KeySound keysound{rt, audio, gameconfig, "/res"};
    eng::Ref<eng::Group> layer = rt.stage().newGroup();
    std::unique_ptr<Particles> particles;
    double now = 0;

    void SetUp() override {
        gameconfig.console = [](const std::string&) {};
        keysound.preloadDefaults();
        particles = std::make_unique<Particles>(rt, keysound, layer);
    }
    void frames(int n) {
        for (; n > 0; --n) rt.frame(now += eng::Runtime::kFrameMs);
    }
    int bonuses() const {
        return static_cast<int>(std::count_if(audio.plays.begin(), audio.plays.end(),
                                              [](const FakeAudio::Play& p) { return p.file == "bonus.mp3"; }));
    }
    std::vector<eng::ImageObject*> shown(const std::string& file) const {
        std::vector<eng::ImageObject*> out;
        for (const auto& c : layer->children()) {
            auto* img = static_cast<eng::ImageObject*>(c.get());
            if (img->isVisible && img->file == file) out.push_back(img);
        }
        return out;
    }
    eng::ParticleSystem& fx() { return particles->facility(); }
    // The width the whole picture is shown at: the particle pictures are
    // trimmed, and their quad is the part of it that shows.
    static float wholeWidth(const eng::ImageObject& img) {
        const TrimmedPicture* t = trimmedPicture(img.file);
        return t ? img.width * static_cast<float>(t->wholeWidth) / static_cast<float>(t->width) : img.width;
    }
};

TEST_F(ParticlesModule, CreatesSnowingThenThreePassesOfBurstEmitters) {
    std::vector<std::string> want = {"snowing"};
    for (const char* slot : {"1", "2", "3"})
        for (const char* family : {"pop", "popa", "popb", "popc", "popd", "pope", "popf"})
            want.push_back(std::string(family) + slot);
    EXPECT_EQ(fx().emitterNames(), want);
    for (const auto& name : want) EXPECT_FALSE(fx().isActive(name)) << name;
}

TEST_F(ParticlesModule, LetItSnowTwicePlaysOneChimeAndStartsOnce) {
    particles->letitsnow();
    EXPECT_EQ(bonuses(), 1);
    EXPECT_TRUE(fx().isActive("snowing"));
    frames(6);
    particles->letitsnow();
    EXPECT_EQ(bonuses(), 1) << "no chime while snow falls";
    // Five flakes a second from the first start: at 0, 200 ... 800 ms by
    // 950 ms. A second start 100 ms in would have begun a new round then.
    frames(51);
    EXPECT_EQ(fx().liveCount("Snow"), 5);
}

TEST_F(ParticlesModule, StopSnowStopsOnlyFallingSnow) {
    particles->stopsnow();
    frames(30);
    EXPECT_TRUE(audio.plays.empty());
    EXPECT_FALSE(fx().isActive("snowing"));
    EXPECT_EQ(fx().liveCount(), 0);

    particles->letitsnow();
    frames(57);  // flakes at 0, 200 ... 800 ms
    particles->stopsnow();
    EXPECT_FALSE(fx().isActive("snowing"));
    auto flakes = shown("snow.png");
    ASSERT_EQ(flakes.size(), 5u);
    float y = flakes[0]->y;
    frames(60);
    EXPECT_EQ(shown("snow.png").size(), 5u) << "no new flakes";
    EXPECT_GT(flakes[0]->y, y + 50) << "while those in the air keep falling";
    particles->letitsnow();
    EXPECT_EQ(bonuses(), 2) << "snow that was stopped starts again with its chime";
}

TEST_F(ParticlesModule, SnowDriftsDownFromALineAlongTheTopEdge) {
    particles->letitsnow();
    frames(30);
    auto flakes = shown("snow.png");
    ASSERT_EQ(flakes.size(), 3u);
    const float drift = std::tan(22.5f * static_cast<float>(M_PI / 180));
    for (auto* f : flakes) {
        EXPECT_GT(f->y, 0) << "below the top edge";
        // Started on the line from x 40 to 280, each heads at most 22.5
        // degrees off straight down.
        EXPECT_GE(f->x, 40 - f->y * drift);
        EXPECT_LE(f->x, 280 + f->y * drift);
        EXPECT_EQ(f->blend, eng::BlendMode::Add);
        EXPECT_FLOAT_EQ(wholeWidth(*f), 100);
    }
    frames(150);  // 3 s: the first flakes have fallen well down
    float lowest = 0;
    for (auto* f : shown("snow.png")) lowest = std::max(lowest, f->y);
    EXPECT_GT(lowest, 200);
    EXPECT_TRUE(fx().isActive("snowing")) << "snow falls until stopped";
}

TEST_F(ParticlesModule, FourBurstsOfOneFamilyShowThreeThenSlotsFreeAgain) {
    const float xs[] = {40, 120, 200, 280};
    for (float x : xs) particles->spawnparticle("popb", 10, x, 300);
    EXPECT_TRUE(fx().isActive("popb1") && fx().isActive("popb2") && fx().isActive("popb3"));
    frames(1);
    auto shards = shown("popb.png");
    ASSERT_EQ(shards.size(), 3u) << "one fragment a burst, three bursts";
    std::vector<float> from;
    for (auto* s : shards) {
        EXPECT_NEAR(s->y, 300, 10);
        // A frame's throw is under 6 units: each piece is still by its burst.
        auto nearest = std::min_element(std::begin(xs), std::end(xs),
                                        [&](float a, float b) { return std::fabs(a - s->x) < std::fabs(b - s->x); });
        EXPECT_NEAR(s->x, *nearest, 10);
        from.push_back(*nearest);
    }
    std::sort(from.begin(), from.end());
    EXPECT_EQ(from, (std::vector<float>{40, 120, 200})) << "the first three bursts, nothing at the fourth";

    // A 10 ms emission is over within the frame: the slots are free again.
    EXPECT_FALSE(fx().isActive("popb1"));
    particles->spawnparticle("popb", 10, xs[3], 100);
    frames(1);
    EXPECT_EQ(shown("popb.png").size(), 4u);
    EXPECT_EQ(fx().liveCount("balloon_popb"), 4);
}

TEST_F(ParticlesModule, SpecialBurstUsesThePopFamilyApartFromTheColours) {
    for (int i = 0; i < 3; ++i) particles->spawnparticle("popa", 10, 160, 240);
    particles->spawnparticle("popa", 10, 160, 240);  // dropped: its family is full
    particles->spawnparticle("pop", 10, 100, 100);
    particles->spawnparticle("nosuch", 10, 100, 100);  // an unknown family shows nothing
    EXPECT_TRUE(fx().isActive("pop1"));
    EXPECT_FALSE(fx().isActive("pop2"));
    frames(13);  // past 200 ms: the special's burst has thrown its 15 pieces of confetti
    EXPECT_EQ(fx().liveCount("balloon_pop"), 15);
    EXPECT_EQ(fx().liveCount("balloon_popa"), 3);
    EXPECT_EQ(static_cast<int>(shown("pop.png").size()), 15);
    EXPECT_EQ(fx().liveCount(), 18);
    EXPECT_FALSE(fx().isActive("pop1"));
}

TEST_F(ParticlesModule, ConfettiFliesEveryWayCurvesDownAndFadesWithinItsLifetime) {
    for (int i = 0; i < 3; ++i) particles->spawnparticle("pop", 10, 160, 200);
    frames(18);  // 300 ms
    auto confetti = shown("pop.png");
    ASSERT_EQ(confetti.size(), 45u);
    int quadrants[4] = {};
    std::map<eng::ImageObject*, float> heading;  // how far down each piece heads
    for (auto* c : confetti) {
        quadrants[(c->x > 160 ? 1 : 0) + (c->y > 200 ? 2 : 0)]++;
        heading[c] = std::sin(c->rotation * static_cast<float>(M_PI / 180));
        EXPECT_FLOAT_EQ(c->alpha, 1);
    }
    for (int q : quadrants) EXPECT_GT(q, 4) << "thrown every way";

    frames(39);  // 950 ms: braked and pulled down, near the end of their 1000 ms
    auto late = shown("pop.png");
    EXPECT_EQ(late.size(), 45u) << "none has left the screen";
    for (auto* c : late) {
        float down = std::sin(c->rotation * static_cast<float>(M_PI / 180));
        EXPECT_GE(down, heading[c] - 1e-4f) << "every path bends downwards";
        EXPECT_LT(c->alpha, 1) << "fading out";
    }
    frames(6);  // 1050 ms: the first pieces have had their time
    EXPECT_LT(fx().liveCount("balloon_pop"), 45);
    frames(9);  // and the last came at 187 ms
    EXPECT_EQ(fx().liveCount("balloon_pop"), 0);
}

TEST_F(ParticlesModule, ColourFragmentHoldsOpaqueThenFadesAndIsGoneInTwoSeconds) {
    // From near the top it stays in view for 1.6 s whichever way it is thrown.
    particles->spawnparticle("popc", 10, 160, 60);
    float last = 1;
    for (int frame = 1; frame <= 96; ++frame) {
        frames(1);
        auto piece = shown("popc.png");
        ASSERT_EQ(piece.size(), 1u) << "at frame " << frame;
        EXPECT_FLOAT_EQ(wholeWidth(*piece[0]), 75);
        if (frame <= 90) {
            EXPECT_FLOAT_EQ(piece[0]->alpha, 1) << "the 1.5 start holds it opaque to 1.5 s, at frame " << frame;
        } else {
            EXPECT_LT(piece[0]->alpha, last) << "fading, at frame " << frame;
        }
        last = piece[0]->alpha;
    }
    frames(24);  // 2000 ms
    EXPECT_TRUE(shown("popc.png").empty());
    EXPECT_EQ(fx().liveCount(), 0);
}

// Renders snow over a night sky with bursts of every age, from just thrown
// to nearly faded, at scale 2, and keeps the picture for a look.
TEST_F(ParticlesModule, SnowAndBurstsScreenshot) {
    eng::headless::HeadlessHost host(rt, FQ_TEST_RESOURCE_DIR, "");
    auto sky = rt.stage().newRect(160, 240, 320, 480);
    sky->fill = eng::Paint::linear({0.05f, 0.08f, 0.25f, 1}, {0.15f, 0.25f, 0.5f, 1}, eng::GradientDirection::Down);
    sky->toBack();
    particles->letitsnow();
    host.advance(4500);  // past a flake's 4 s lifetime: the whole fall is on screen
    particles->spawnparticle("popa", 10, 70, 40);
    particles->spawnparticle("popd", 10, 250, 40);
    host.advance(950);
    particles->spawnparticle("pop", 10, 90, 190);
    host.advance(650);
    particles->spawnparticle("pop", 10, 210, 300);
    const char* fresh[] = {"popb", "popc", "pope", "popf"};
    for (int i = 0; i < 4; ++i) particles->spawnparticle(fresh[i], 10, 60.0f + i * 70, 400.0f - (i % 2) * 40);
    host.advance(250);

    SDL_Surface* s = host.renderSurface(2);
    ASSERT_NE(s, nullptr);
    fs::path out = fs::path(FQ_TEST_BINARY_DIR) / "screenshots" / "particles_snow_and_bursts.png";
    fs::create_directories(out.parent_path());
    EXPECT_EQ(IMG_SavePNG(s, out.c_str()), 0);

    // Flakes add up to near white over the sky; fragments are strongly
    // coloured, which neither the sky nor the flakes are.
    int white[2] = {}, coloured[2] = {};
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint8 r, g, b;
            SDL_GetRGB(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b);
            int hi = std::max({r, g, b}), lo = std::min({r, g, b});
            int half = y < s->h / 2 ? 0 : 1;
            if (lo > 210) white[half]++;
            if (hi - lo > 150 && !(b > r && b > g && r < 60)) coloured[half]++;
        }
    SDL_FreeSurface(s);
    EXPECT_GT(white[0], 2000) << "flakes in the upper half";
    EXPECT_GT(white[1], 2000) << "and lower down, where they have drifted";
    EXPECT_GT(coloured[0], 1000) << "confetti and fragments above the middle";
    EXPECT_GT(coloured[1], 1000) << "and below it";
}

}  // namespace
