// The game's heaviest frame (two colour bombs swapped side by side on a full
// board, every particle family bursting) and a level under way, drawn by the
// window's canvas on the accelerated renderer: one piece at a time, batched
// with whole rectangles, and batched with the pictures' outlines. Run under an
// X server (ctest starts one with xvfb-run); skipped where no accelerated
// renderer can be had.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/backends/canvas_scenes.h"
#include "engine/backends/sdl/sdl_canvas.h"
#include "support/headless_game.h"
#include "support/two_bombs.h"

namespace {

struct WindowFramePixels : testsupport::HeadlessGame {
    WindowFramePixels() : HeadlessGame("fq-window-frame-pixels") {}
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    int callsOne = 0;  // of the last frame drawn one piece at a time

    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
        window = SDL_CreateWindow("frame", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
        if (!window) GTEST_SKIP() << "no window: " << SDL_GetError();
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
        startGame();
    }
    void TearDown() override {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        HeadlessGame::TearDown();
    }

    // The stage drawn into a texture of the content area at `scale`, and read back.
    SDL_Surface* draw(eng::sdl::SdlCanvas& canvas, float scale) {
        int w = static_cast<int>(std::lround(320 * scale)), h = static_cast<int>(std::lround(480 * scale));
        SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!target) return nullptr;
        SDL_SetRenderTarget(renderer, target);
        canvas.setPixelScale(scale);
        canvas.clear(eng::kBackdropColour);
        eng::drawScene(rt.stage(), canvas, eng::Affine::scaleOffset(scale, 0, 0));
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_DestroyTexture(target);
        return s;
    }

    // Whole rectangles batched: the very pixels of one piece at a time.
    // Outlines: the same but for a unit or two of 255 in a few pixels, where
    // the rasteriser reckons the smoothing along other triangles. Returns
    // how many pictures went as outlines at scale 2.
    int expectSameEveryWay(const std::string& what) {
        eng::sdl::FontLibrary fonts;
        eng::sdl::ImageFiles images(FQ_TEST_RESOURCE_DIR, files.documentsDir());
        eng::sdl::SdlCanvas canvas(renderer, fonts, images);
        int outlined = 0;
        for (float scale : {1.0f, 2.0f}) {
            canvas.setBatching(false);
            SDL_Surface* one = draw(canvas, scale);
            callsOne = canvas.drawCalls();
            canvas.setBatching(true);
            canvas.setOutlines(false);
            SDL_Surface* whole = draw(canvas, scale);
            canvas.setOutlines(true);
            SDL_Surface* outlines = draw(canvas, scale);
            outlined = canvas.outlinedPictures();
            EXPECT_NE(one, nullptr);
            EXPECT_NE(whole, nullptr);
            EXPECT_NE(outlines, nullptr);
            if (one && whole && outlines) {
                testscenes::Difference d = testscenes::compare(one, whole, 0);
                EXPECT_EQ(d.pixels, 0) << what << ", whole rectangles at scale " << scale << ": first at " << d.firstX
                                       << "," << d.firstY << ", largest difference " << d.largest;
                d = testscenes::compare(one, outlines, 2);
                EXPECT_EQ(d.pixels, 0) << what << ", outlines at scale " << scale << ": first at " << d.firstX << ","
                                       << d.firstY << ", largest difference " << d.largest;
                EXPECT_LT(testscenes::compare(one, outlines, 0).pixels, one->w * one->h / 500)
                    << what << ", outlines at scale " << scale;
            }
            for (SDL_Surface* s : {one, whole, outlines})
                if (s) SDL_FreeSurface(s);
        }
        return outlined;
    }
};

TEST_F(WindowFramePixels, TheGamesFramesLookTheSameAsOutlines) {
    run("advance 9000\nstart 1 1\nadvance 500\n");
    expectSameEveryWay("a level under way");
    run(twoBombsSwapped());
    // The bombs' bursts at their fullest.
    for (int frame = 0; frame < 75; ++frame) host.step();
    EXPECT_GT(expectSameEveryWay("two colour bombs swapped"), 100) << "many of the frame's pictures as outlines";
    EXPECT_GT(callsOne, 400) << "the frame is as busy as it gets";
}

}  // namespace
