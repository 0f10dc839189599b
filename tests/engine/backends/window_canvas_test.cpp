// The canvas on the window's accelerated renderer, where batching sends
// every picture as textured triangles instead of the renderer's copy: the
// busy scene drawn off screen both ways, at scale 1 and 2, compared pixel by
// pixel. Run under an X server (ctest starts one with xvfb-run); where no
// accelerated renderer can be had, the test is skipped.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/backends/canvas_scenes.h"
#include "engine/backends/sdl/fonts.h"
#include "engine/backends/sdl/sdl_canvas.h"
#include "engine/runtime.h"
#include "support/png_file.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct WindowCanvas : ::testing::Test {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;

    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
        window = SDL_CreateWindow("canvas", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
        if (!window) GTEST_SKIP() << "no window: " << SDL_GetError();
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
    }
    void TearDown() override {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The stage drawn into a texture of the content area at `scale`, and read back.
    SDL_Surface* draw(sdl::SdlCanvas& canvas, Stage& stage, float scale) {
        int w = static_cast<int>(std::lround(320 * scale)), h = static_cast<int>(std::lround(480 * scale));
        SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!target) return nullptr;
        SDL_SetRenderTarget(renderer, target);
        canvas.setPixelScale(scale);
        canvas.clear(kBackdropColour);
        drawScene(stage, canvas, Affine::scaleOffset(scale, 0, 0));
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_DestroyTexture(target);
        return s;
    }
};

TEST_F(WindowCanvas, ABusySceneLooksTheSameBatchedOrNot) {
    Runtime rt{1};
    sdl::FontLibrary fonts;
    sdl::ImageFiles images(FQ_TEST_RESOURCE_DIR, "");
    rt.stage().textMeasurer = &fonts;
    testscenes::busy(rt.stage());
    {
        sdl::SdlCanvas canvas(renderer, fonts, images);
        for (float scale : {1.0f, 2.0f}) {
            canvas.setBatching(false);
            SDL_Surface* one = draw(canvas, rt.stage(), scale);
            int callsOne = canvas.drawCalls();
            canvas.setBatching(true);
            canvas.setOutlines(false);
            SDL_Surface* batched = draw(canvas, rt.stage(), scale);
            int callsBatched = canvas.drawCalls();
            canvas.setOutlines(true);
            SDL_Surface* outlined = draw(canvas, rt.stage(), scale);
            ASSERT_NE(one, nullptr);
            ASSERT_NE(batched, nullptr);
            ASSERT_NE(outlined, nullptr);
            // Batched, a rectangle is sent as the triangles the renderer
            // makes of its copy: the very same pixels.
            testscenes::Difference d = testscenes::compare(one, batched, 0);
            EXPECT_EQ(d.pixels, 0) << "scale " << scale << ": first at " << d.firstX << "," << d.firstY
                                   << ", largest difference " << d.largest;
            EXPECT_LT(callsBatched * 4, callsOne) << "scale " << scale;
            // As outlines, the same but for the last bit of the smoothing
            // (see below).
            EXPECT_GT(canvas.outlinedPictures(), 50);
            d = testscenes::compare(one, outlined, 2);
            EXPECT_EQ(d.pixels, 0) << "scale " << scale << ": first at " << d.firstX << "," << d.firstY
                                   << ", largest difference " << d.largest;
            EXPECT_LT(testscenes::compare(one, outlined, 0).pixels, one->w * one->h / 500) << "scale " << scale;
            SDL_FreeSurface(one);
            SDL_FreeSurface(batched);
            SDL_FreeSurface(outlined);
        }
    }
    rt.stage().textMeasurer = nullptr;
}

// A picture sent as its outline covers the pixels its rectangle would
// have, less those that take only transparent texels: the same picture,
// but for the last bit of the smoothing where the rasteriser reckons a
// texture place along other triangles (a unit or two of 255 in a few
// pixels). Each case piles pictures of one kind, placed one way, over the
// backdrop photograph, and draws them as outlines and as rectangles.
struct OutlineCase {
    const char* name;
    const char* file;
    float rotation, xScale, yScale;  // of each picture (0: upright)
    bool sheared;                    // under a turned group scaled unevenly
    Color tint;
    BlendMode blend;
};

TEST_F(WindowCanvas, PicturesSentAsTheirOutlinesLookAsTheirRectangles) {
    const OutlineCase cases[] = {
        {"upright", "snow.png", 0, 1, 1, false, {1, 1, 1, 1}, BlendMode::Normal},
        {"turned", "pop.png", 33, 1, 1, false, {1, 1, 1, 1}, BlendMode::Normal},
        {"scaled up", "candyc.png", 0, 2.5f, 2.5f, false, {1, 1, 1, 1}, BlendMode::Normal},
        {"scaled down, mirrored", "candye.png", 0, -0.6f, 0.6f, false, {1, 1, 1, 1}, BlendMode::Normal},
        {"turned, uneven", "popb.png", 71, 1.7f, 0.8f, false, {1, 1, 1, 1}, BlendMode::Normal},
        {"sheared", "candye.png", 20, 1, 1, true, {1, 1, 1, 1}, BlendMode::Normal},
        {"showing on its edges, turned", "candyf.png", 40, 1.5f, 1.5f, false, {1, 1, 1, 1}, BlendMode::Normal},
        {"tinted", "popd.png", 12, 1.4f, 1.4f, false, {0.4f, 1, 0.6f, 1}, BlendMode::Normal},
        {"faded", "snow.png", 200, 1.3f, 1.3f, false, {1, 1, 1, 0.35f}, BlendMode::Normal},
        {"added on", "snow.png", 47, 2.2f, 2.2f, false, {1, 0.8f, 0.9f, 0.9f}, BlendMode::Add},
        {"added on, sheared", "pop.png", 10, 1, 1, true, {1, 1, 1, 0.7f}, BlendMode::Add},
    };
    sdl::FontLibrary fonts;
    sdl::ImageFiles images(FQ_TEST_RESOURCE_DIR, "");
    sdl::SdlCanvas canvas(renderer, fonts, images);
    for (const OutlineCase& c : cases) {
        Runtime rt{1};
        Stage& s = rt.stage();
        s.newImage("bg2.jpg", 500, 710, 160, 240);
        std::mt19937 rnd(5);
        Ref<Group> parent = s.newGroup();
        if (c.sheared) {
            parent->x = 160;
            parent->y = 240;
            parent->xScale = 1.8f;
            parent->yScale = 0.7f;
            parent->rotation = 28;
        }
        for (int i = 0; i < 24; ++i) {
            float x = static_cast<float>(rnd() % 300) + 10, y = static_cast<float>(rnd() % 460) + 10;
            if (c.sheared) x -= 160, y -= 240;
            auto p = parent->newImage(c.file, 40, 40, x, y);
            // Upright ones stay upright; the others each turned a little more.
            p->rotation = c.rotation == 0 ? 0 : c.rotation + static_cast<float>(i * 13);
            p->xScale = c.xScale;
            p->yScale = c.yScale;
            p->setFillColor(c.tint.r, c.tint.g, c.tint.b);
            p->alpha = c.tint.a;
            p->blend = c.blend;
        }
        for (float scale : {1.0f, 2.0f}) {
            canvas.setOutlines(false);
            SDL_Surface* whole = draw(canvas, s, scale);
            EXPECT_EQ(canvas.outlinedPictures(), 0);
            canvas.setOutlines(true);
            SDL_Surface* outlined = draw(canvas, s, scale);
            EXPECT_GT(canvas.outlinedPictures(), 20) << c.name << " at scale " << scale;
            ASSERT_NE(whole, nullptr);
            ASSERT_NE(outlined, nullptr);
            testscenes::Difference d = testscenes::compare(whole, outlined, 2);
            testscenes::Difference any = testscenes::compare(whole, outlined, 0);
            EXPECT_EQ(d.pixels, 0) << c.name << " at scale " << scale << ": first at " << d.firstX << "," << d.firstY
                                   << ", largest difference " << d.largest;
            EXPECT_LT(any.pixels, whole->w * whole->h / 500) << c.name << " at scale " << scale;
            SDL_FreeSurface(whole);
            SDL_FreeSurface(outlined);
        }
    }
}

// A PNG of four colours in a palette, the first of them clear (a tRNS
// chunk): rings of the other three around a clear middle.
std::string palettePng(uint32_t side) {
    using namespace testsupport::png_detail;
    std::string ihdr;
    put32(ihdr, side);
    put32(ihdr, side);
    ihdr += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, palette
    std::string rows;
    for (uint32_t y = 0; y < side; ++y) {
        rows += '\0';
        for (uint32_t x = 0; x < side; ++x) {
            uint32_t ring = std::max(x > side / 2 ? x - side / 2 : side / 2 - x, y > side / 2 ? y - side / 2 : side / 2 - y);
            rows += static_cast<char>(ring < side / 6 ? 0 : 1 + ring % 3);
        }
    }
    std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "PLTE", std::string("\x00\x00\x00\xff\x20\x20\x20\xff\x20\x20\x20\xff", 12));
    chunk(png, "tRNS", std::string("\x00", 1));
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

// A downloaded picture made ready on the canvas's worker (decoded, its
// outline found and its pixels put in the texture's format there, and its
// texture filled from them) draws the very pixels of one decoded in place:
// a photograph (three bytes a pixel, which the texture takes as four), a
// picture with an alpha channel and clear margins (drawn as its outline),
// a grey one and one of a palette with a clear colour.
TEST_F(WindowCanvas, ADownloadedPictureMadeOnTheWorkerLooksAsOneMadeInPlace) {
    fs::path docs = fs::temp_directory_path() / ("fq-window-worker-" + std::to_string(::getpid()));
    fs::path downloads = docs / Files::kDownloadsFolder;
    fs::create_directories(downloads);
    fs::copy_file(fs::path(FQ_TEST_RESOURCE_DIR) / "bg2.jpg", downloads / "photo.jpg");
    fs::copy_file(fs::path(FQ_TEST_RESOURCE_DIR) / "snow.png", downloads / "snow.png");
    std::ofstream(downloads / "grey.png", std::ios::binary) << testsupport::greyPng(96, 96, 96);
    std::ofstream(downloads / "palette.png", std::ios::binary) << palettePng(90);
    Runtime rt{1};
    Stage& s = rt.stage();
    s.newImage(Folder::Downloads, "photo.jpg", 500, 710, 160, 240);
    std::mt19937 rnd(3);
    for (const char* name : {"snow.png", "grey.png", "palette.png"})
        for (int i = 0; i < 6; ++i) {
            auto p = s.newImage(Folder::Downloads, name, 60, 60, static_cast<float>(rnd() % 300) + 10,
                                static_cast<float>(rnd() % 460) + 10);
            p->rotation = static_cast<float>(i * 29);
        }
    sdl::FontLibrary fonts;
    sdl::ImageFiles images(FQ_TEST_RESOURCE_DIR, docs.string());
    for (float scale : {1.0f, 2.0f}) {
        sdl::SdlCanvas inPlace(renderer, fonts, images);
        SDL_Surface* want = draw(inPlace, s, scale);
        int outlined = inPlace.outlinedPictures();
        sdl::SdlCanvas onWorker(renderer, fonts, images);
        onWorker.setPictureDecoding(sdl::PictureDecoding::OnWorker);
        onWorker.setWaitForPictures(true);
        SDL_Surface* got = draw(onWorker, s, scale);
        ASSERT_NE(want, nullptr);
        ASSERT_NE(got, nullptr);
        EXPECT_GT(outlined, 5) << "scale " << scale << ": the snow and the palette's are drawn as outlines";
        EXPECT_EQ(onWorker.outlinedPictures(), outlined) << "scale " << scale;
        EXPECT_EQ(onWorker.picturesUnderWay(), 0);
        testscenes::Difference d = testscenes::compare(want, got, 0);
        EXPECT_EQ(d.pixels, 0) << "scale " << scale << ": first at " << d.firstX << "," << d.firstY
                               << ", largest difference " << d.largest;
        SDL_FreeSurface(want);
        SDL_FreeSurface(got);
    }
    fs::remove_all(docs);
}

// A downloaded picture larger than the worker's bound (kMostTextureSide)
// is drawn from its halved texture: a checkerboard of single black and
// white pixels, 4096 by 2048, shown on the card at 328 by 158 pixels, is an
// even grey, where the whole picture sampled as it is shows its checks.
TEST_F(WindowCanvas, ADownloadedPictureLargerThanTheBoundIsDrawnFromItsHalvedTexture) {
    fs::path docs = fs::temp_directory_path() / ("fq-window-halved-" + std::to_string(::getpid()));
    fs::path downloads = docs / Files::kDownloadsFolder;
    fs::create_directories(downloads);
    const int w = 4096, h = 2048;
    ASSERT_GT(w, sdl::SdlCanvas::kMostTextureSide);
    SDL_Surface* checks = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<Uint32*>(checks->pixels)[y * (checks->pitch / 4) + x] = (x + y) % 2 ? 0xffffffffu : 0xff000000u;
    ASSERT_EQ(IMG_SavePNG(checks, (downloads / "checks.png").c_str()), 0);
    SDL_FreeSurface(checks);
    Runtime rt{1};
    rt.stage().newImage(Folder::Downloads, "checks.png", 164, 79, 160, 100);
    sdl::FontLibrary fonts;
    sdl::ImageFiles images(FQ_TEST_RESOURCE_DIR, docs.string());
    // How far the card's pixels (less a border of two) stray from mid grey.
    auto strayOf = [](SDL_Surface* s) {
        int most = 0;
        for (int y = 100 * 2 - 79 + 2; y < 100 * 2 + 79 - 2; ++y)
            for (int x = 160 * 2 - 164 + 2; x < 160 * 2 + 164 - 2; ++x) {
                Uint8 r, g, b;
                SDL_GetRGB(static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b);
                most = std::max({most, std::abs(r - 128), std::abs(g - 128), std::abs(b - 128)});
            }
        return most;
    };
    sdl::SdlCanvas onWorker(renderer, fonts, images);
    onWorker.setPictureDecoding(sdl::PictureDecoding::OnWorker);
    onWorker.setWaitForPictures(true);
    SDL_Surface* halved = draw(onWorker, rt.stage(), 2);
    sdl::SdlCanvas inPlace(renderer, fonts, images);
    SDL_Surface* whole = draw(inPlace, rt.stage(), 2);
    ASSERT_NE(halved, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_LE(strayOf(halved), 1);
    EXPECT_GT(strayOf(whole), 40) << "the whole picture, sampled as it is";
    SDL_FreeSurface(halved);
    SDL_FreeSurface(whole);
    fs::remove_all(docs);
}

}  // namespace
