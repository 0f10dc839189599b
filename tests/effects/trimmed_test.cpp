// Trimmed particle pictures look as the whole ones did. The test makes its
// own resource folder: the trimmed files of the build and, beside each, the
// whole picture made from it by putting the cut margin back ("whole_NAME").
// It draws both through the headless host at scales 1 and 2, at a few
// places, sizes, turns and tints (also inside a turned, unevenly scaled
// group), and compares the pictures; then the game's own bursts and snow,
// from one seed, with its particle types and with those types put back to
// the whole pictures.
#include "effects/trimmed.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "../sound/fake_audio.h"
#include "effects/particles.h"
#include "engine/backends/headless/headless_host.h"
#include "engine/display.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

std::string doubleName(const std::string& name) {
    auto dot = name.rfind('.');
    return name.substr(0, dot) + "@2x" + name.substr(dot);
}

std::string wholeName(std::string_view file) { return "whole_" + std::string(file); }

// How far two pictures of one scene differ, over the pixels that either
// covers (that differ from the backdrop alone). With `reach` r each pixel is
// matched with the closest pixel within r of it in the other picture: the
// software renderer cuts a quad's place and size to whole pixels before it
// stretches and turns the picture by nearest texel, so the same content
// drawn from a quad that starts elsewhere in it may land a pixel or two
// apart, or take a neighbouring texel. A picture out of place by a unit at
// scale 2, or scaled or turned about another point, is off well beyond that.
struct Difference {
    int covered = 0;
    int off = 0;      // pixels with a channel off by more than 24 of 255
    double mean = 0;  // of the largest channel difference, over `covered`
};

Difference compare(SDL_Surface* a, SDL_Surface* b, SDL_Surface* backdrop, int reach) {
    auto rgb = [](SDL_Surface* s, int x, int y, Uint8* c) {
        SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, &c[0], &c[1], &c[2]);
    };
    // The difference at (x, y) of `from` to the closest pixel of `to` within reach.
    auto nearest = [&](SDL_Surface* from, SDL_Surface* to, int x, int y) {
        Uint8 c[3], o[3];
        rgb(from, x, y, c);
        int best = 255;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= to->w || ny >= to->h) continue;
                rgb(to, nx, ny, o);
                int most = 0;
                for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(c[k] - o[k]));
                best = std::min(best, most);
            }
        return best;
    };
    Difference d;
    double sum = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            Uint8 ca[3], cb[3], cs[3];
            rgb(a, x, y, ca);
            rgb(b, x, y, cb);
            rgb(backdrop, x, y, cs);
            if (std::equal(ca, ca + 3, cs) && std::equal(cb, cb + 3, cs)) continue;
            ++d.covered;
            int most = std::max(nearest(a, b, x, y), nearest(b, a, x, y));
            d.off += most > 24;
            sum += most;
        }
    d.mean = d.covered ? sum / d.covered : 0;
    return d;
}

struct TrimmedPictures : ::testing::Test {
    static inline fs::path dir;

    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("fq_trimmed_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (const TrimmedPicture& t : kTrimmedPictures)
            for (int scale : {1, 2}) {
                std::string kept = scale == 1 ? std::string(t.file) : doubleName(std::string(t.file));
                fs::copy_file(fs::path(FQ_TEST_RESOURCE_DIR) / kept, dir / kept, fs::copy_options::overwrite_existing);
                SDL_Surface* in = IMG_Load((dir / kept).c_str());
                ASSERT_NE(in, nullptr) << kept;
                ASSERT_EQ(in->w, t.width * scale) << kept;
                SDL_Surface* whole =
                    SDL_CreateRGBSurfaceWithFormat(0, t.wholeWidth * scale, t.wholeHeight * scale, 32, SDL_PIXELFORMAT_RGBA32);
                SDL_FillRect(whole, nullptr, SDL_MapRGBA(whole->format, 0, 0, 0, 0));
                SDL_SetSurfaceBlendMode(in, SDL_BLENDMODE_NONE);
                SDL_Rect at{t.left * scale, t.top * scale, in->w, in->h};
                SDL_BlitSurface(in, nullptr, whole, &at);
                std::string name = scale == 1 ? wholeName(t.file) : doubleName(wholeName(t.file));
                ASSERT_EQ(IMG_SavePNG(whole, (dir / name).c_str()), 0);
                SDL_FreeSurface(whole);
                SDL_FreeSurface(in);
            }
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    // The scene `build` makes, drawn at `scale` from the test's folder (the
    // caller frees the surface).
    static SDL_Surface* draw(float scale, const std::function<void(eng::Runtime&)>& build) {
        eng::Runtime rt(3);
        eng::headless::HeadlessHost host(rt, dir.string(), "");
        build(rt);
        return host.renderSurface(scale);
    }
};

// A backdrop of two colours across the screen, for the pictures to blend with.
void addSky(eng::Runtime& rt) {
    auto sky = rt.stage().newRect(160, 240, 320, 480);
    sky->fill = eng::Paint::linear({0.05f, 0.1f, 0.4f, 1}, {0.7f, 0.6f, 0.4f, 1}, eng::GradientDirection::Right);
}

// Whatever the size, turn and scale, the trimmed picture's quad is exactly
// the part of the whole picture's quad that the kept box was cut from; a
// picture that is not trimmed is placed as newImage places it.
TEST(TrimmedPlacement, TheQuadIsThePartOfTheWholeItWasCutFrom) {
    eng::Stage stage;
    struct Transform {
        float size, rotation, xScale, yScale;
    } transforms[] = {{1, 0, 1, 1}, {0.5f, 33, 1, 1}, {1.3f, -140, 2, 0.6f}};
    for (const TrimmedPicture& t : kTrimmedPictures)
        for (const Transform& f : transforms) {
            SCOPED_TRACE(std::string(t.file) + " turned " + std::to_string(f.rotation));
            const float w = static_cast<float>(t.wholeWidth) * f.size, h = static_cast<float>(t.wholeHeight) * f.size;
            auto whole = stage.newImage(wholeName(t.file), w, h, 121.5f, 87.25f);
            auto kept = newWholeImage(stage, std::string(t.file), w, h, 121.5f, 87.25f);
            for (auto& img : {whole, kept}) {
                img->rotation = f.rotation;
                img->xScale = f.xScale;
                img->yScale = f.yScale;
            }
            EXPECT_EQ(kept->file, t.file);
            EXPECT_FLOAT_EQ(kept->width, static_cast<float>(t.width) * f.size);
            EXPECT_FLOAT_EQ(kept->height, static_cast<float>(t.height) * f.size);
            for (int corner = 0; corner < 4; ++corner) {
                const int cx = corner & 1, cy = corner >> 1;
                eng::Vec2 got = kept->localToContent((static_cast<float>(cx) - kept->anchorX) * kept->width,
                                                     (static_cast<float>(cy) - kept->anchorY) * kept->height);
                // The same corner of the kept box, in the whole picture's own units.
                const float ux = static_cast<float>(t.left + cx * t.width), uy = static_cast<float>(t.top + cy * t.height);
                eng::Vec2 want = whole->localToContent((ux / static_cast<float>(t.wholeWidth) - 0.5f) * w,
                                                       (uy / static_cast<float>(t.wholeHeight) - 0.5f) * h);
                EXPECT_NEAR(got.x, want.x, 1e-3) << "corner " << corner;
                EXPECT_NEAR(got.y, want.y, 1e-3) << "corner " << corner;
            }
        }
    auto plain = newWholeImage(stage, "colored_stars.png", 40, 30, 10, 20);
    EXPECT_EQ(plain->width, 40);
    EXPECT_EQ(plain->height, 30);
    EXPECT_EQ(plain->anchorX, 0.5f);
    EXPECT_EQ(plain->anchorY, 0.5f);
    EXPECT_EQ(plain->x, 10);
    EXPECT_EQ(plain->y, 20);
}

struct Placing {
    float x, y, size, rotation, xScale, yScale, alpha;
    bool tinted, inGroup;
};

// The pictures of `t` at each placing, drawn the old way (the whole picture
// at its whole size) or the new (the trimmed one through newWholeImage).
std::function<void(eng::Runtime&)> placed(const TrimmedPicture& t, const std::vector<Placing>& placings, bool whole) {
    return [&t, placings, whole](eng::Runtime& rt) {
        addSky(rt);
        // A group turned and scaled unevenly shears the pictures in it.
        auto sheared = rt.stage().newGroup();
        sheared->x = 40, sheared->y = 60, sheared->rotation = 25, sheared->xScale = 1.3f, sheared->yScale = 0.8f;
        for (const Placing& p : placings) {
            eng::Group& g = p.inGroup ? *sheared : rt.stage();
            float w = static_cast<float>(t.wholeWidth) * p.size, h = static_cast<float>(t.wholeHeight) * p.size;
            auto img = whole ? g.newImage(wholeName(t.file), w, h, p.x, p.y)
                             : newWholeImage(g, std::string(t.file), w, h, p.x, p.y);
            img->rotation = p.rotation;
            img->xScale = p.xScale;
            img->yScale = p.yScale;
            img->alpha = p.alpha;
            if (p.tinted) img->setFillColor(0.3f, 0.9f, 0.5f);
            // The snowflake is added, as the snowfall does.
            if (t.file == "snow.png") img->blend = eng::BlendMode::Add;
        }
    };
}

// Each picture, the old way and the new. Unturned at whole units both copy
// the same texels to the same pixels, so the pictures are equal; at places,
// sizes and turns that put the quad's edges between pixels (as particles
// fly) they agree within the software renderer's rounding. With one unit of
// error in the anchor the fragments at scale 2 are off at 3.5 to 7% of
// their pixels, against at most 1.7% here.
TEST_F(TrimmedPictures, EachLooksAsItsWholePictureDid) {
    const std::vector<Placing> exact = {
        {160, 240, 1, 0, 1, 1, 1, false, false},
        {70, 390, 1, 0, 1, 1, 0.7f, true, false},
    };
    const std::vector<Placing> anywhere = {
        {83.3f, 121.7f, 0.5f, 30, 1, 1, 1, false, false},
        {250.25f, 380.6f, 1, 137, 1.5f, 1.5f, 1, false, false},
        {40.4f, 420.1f, 0.8f, -75, 1.3f, 1.3f, 0.6f, true, false},
        {230.7f, 90.2f, 1.2f, 0, 0.7f, 1.4f, 1, false, false},
        {100, 300, 0.6f, 200, 1.1f, 1.1f, 1, false, true},
        {290.5f, 250.5f, 0.4f, 12, 2.5f, 2.5f, 0.9f, true, false},
    };
    for (const TrimmedPicture& t : kTrimmedPictures) {
        for (float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(std::string(t.file) + " at scale " + std::to_string(static_cast<int>(scale)));
            SDL_Surface* backdrop = draw(scale, addSky);
            for (int reach : {0, 2}) {
                const auto& placings = reach == 0 ? exact : anywhere;
                SDL_Surface* before = draw(scale, placed(t, placings, true));
                SDL_Surface* after = draw(scale, placed(t, placings, false));
                ASSERT_TRUE(before && after && backdrop);
                Difference d = compare(before, after, backdrop, reach);
                EXPECT_GT(d.covered, 500 * scale * scale) << "the pictures show";
                if (reach == 0) {
                    EXPECT_EQ(d.off, 0);
                    EXPECT_EQ(d.mean, 0);
                } else {
                    EXPECT_LT(d.off, d.covered * 3 / 100) << d.off << " of " << d.covered << " pixels differ";
                    EXPECT_LT(d.mean, 3.0) << "mean difference";
                }
                SDL_FreeSurface(before);
                SDL_FreeSurface(after);
            }
            SDL_FreeSurface(backdrop);
        }
    }
}

// The game's particles, bursts of every family and the snowfall from one
// seed, with the game's types and with those types put back to the whole
// pictures at their whole size.
TEST_F(TrimmedPictures, BurstsAndSnowLookAsTheyDid) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE("scale " + std::to_string(static_cast<int>(scale)));
        auto run = [&](bool whole) {
            eng::Runtime rt(29);
            eng::headless::HeadlessHost host(rt, dir.string(), "");
            FakeAudio audio;
            GameConfig gameconfig{nullptr, &rt};
            gameconfig.console = [](const std::string&) {};
            KeySound keysound{rt, audio, gameconfig, "/res"};
            addSky(rt);
            Particles particles(rt, keysound, rt.stage().newGroup());
            if (whole) {
                for (const char* name : {"Snow", "balloon_pop", "balloon_popa", "balloon_popb", "balloon_popc",
                                         "balloon_popd", "balloon_pope", "balloon_popf"}) {
                    eng::ParticleType* type = particles.facility().type(name);
                    EXPECT_NE(type, nullptr) << name;
                    if (!type) continue;
                    const TrimmedPicture* t = trimmedPicture(type->image);
                    EXPECT_NE(t, nullptr) << type->image;
                    if (!t) continue;
                    type->image = wholeName(t->file);
                    type->width *= static_cast<float>(t->wholeWidth) / static_cast<float>(t->width);
                    type->height *= static_cast<float>(t->wholeHeight) / static_cast<float>(t->height);
                    type->anchorX = type->anchorY = 0.5f;
                }
            }
            particles.letitsnow();
            host.advance(2000);
            particles.spawnparticle("popa", 10, 70, 60);
            particles.spawnparticle("popd", 10, 250, 80);
            particles.spawnparticle("pop", 10, 90, 190);
            host.advance(400);
            particles.spawnparticle("pop", 10, 210, 300);
            const char* fresh[] = {"popb", "popc", "pope", "popf"};
            for (int i = 0; i < 4; ++i) particles.spawnparticle(fresh[i], 10, 60.0f + i * 70, 400.0f - (i % 2) * 40);
            host.advance(150);
            EXPECT_GT(particles.facility().liveCount(), 30);
            return host.renderSurface(scale);
        };
        SDL_Surface* before = run(true);
        SDL_Surface* after = run(false);
        SDL_Surface* backdrop = draw(scale, addSky);
        ASSERT_TRUE(before && after && backdrop);
        Difference d = compare(before, after, backdrop, 2);
        EXPECT_GT(d.covered, 20000 * scale * scale) << "bursts and snow show";
        EXPECT_LT(d.off, d.covered * 3 / 100) << d.off << " of " << d.covered << " pixels differ";
        EXPECT_LT(d.mean, 3.0) << "mean difference";
        fs::path out = fs::path(FQ_TEST_BINARY_DIR) / "screenshots";
        fs::create_directories(out);
        std::string tag = std::to_string(static_cast<int>(scale));
        IMG_SavePNG(after, (out / ("particles_trimmed_" + tag + "x.png")).c_str());
        SDL_FreeSurface(before);
        SDL_FreeSurface(after);
        SDL_FreeSurface(backdrop);
    }
}

}  // namespace
