// The canvas on the window's accelerated renderer, where batching sends
// every picture as textured triangles instead of the renderer's copy: the
// busy scene drawn off screen both ways, at scale 1 and 2, compared pixel by
// pixel. Run under an X server (ctest starts one with xvfb-run); where no
// accelerated renderer can be had, the test is skipped.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/backends/canvas_scenes.h"
#include "engine/backends/sdl/fonts.h"
#include "engine/backends/sdl/sdl_canvas.h"
#include "engine/runtime.h"

using namespace eng;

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
            SDL_Surface* batched = draw(canvas, rt.stage(), scale);
            int callsBatched = canvas.drawCalls();
            ASSERT_NE(one, nullptr);
            ASSERT_NE(batched, nullptr);
            // Batched, a rectangle is sent as the triangles the renderer
            // makes of its copy: the very same pixels.
            testscenes::Difference d = testscenes::compare(one, batched, 0);
            EXPECT_EQ(d.pixels, 0) << "scale " << scale << ": first at " << d.firstX << "," << d.firstY
                                   << ", largest difference " << d.largest;
            EXPECT_LT(callsBatched * 4, callsOne) << "scale " << scale;
            SDL_FreeSurface(one);
            SDL_FreeSurface(batched);
        }
    }
    rt.stage().textMeasurer = nullptr;
}

}  // namespace
