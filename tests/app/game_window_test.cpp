// The real window of the game under an X server (ctest starts one of 1920
// by 1080 with xvfb-run): it opens at the whole multiple of the content that
// the screen's usable area takes, shows the game's icon, and letterboxed in
// a window of any shape shows the backdrop in the bars, carried on mirrored,
// the content cut exactly at its edge and drawn as the screenshot draws it.
// The game runs on the headless host's virtual clock; the window draws the
// same stage. FQ_WINDOW_PICTURES=DIR keeps each window's picture there.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/cli.h"
#include "engine/backends/sdl/window_host.h"
#include "support/headless_game.h"
#ifdef FQ_TEST_X11
#include "support/x11_icon.h"
#endif

namespace {

Uint32 pixelAt(const SDL_Surface* s, int x, int y) {
    return static_cast<const Uint32*>(s->pixels)[static_cast<size_t>(y) * (s->pitch / 4) + static_cast<size_t>(x)];
}

int channelGap(Uint32 a, Uint32 b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return most;
}

struct GameWindow : testsupport::HeadlessGame {
    GameWindow() : HeadlessGame("fq-game-window") {}
    std::unique_ptr<eng::sdl::WindowHost> window;
    std::string icon;
    SDL_Surface* backdrop = nullptr;  // the backdrop's picture as its file holds it, ARGB8888

    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
        icon = app::findIcon(FQ_TEST_RESOURCE_DIR, FQ_TEST_BINARY_DIR);
        ASSERT_FALSE(icon.empty()) << "the build draws the icon beside its resource folder";
        window = std::make_unique<eng::sdl::WindowHost>(rt, FQ_TEST_RESOURCE_DIR, files.documentsDir(), "window test",
                                                        icon);
        if (!window->ok()) GTEST_SKIP() << window->error();
        SDL_Surface* file = IMG_Load(FQ_TEST_RESOURCE_DIR "/bg2.jpg");
        ASSERT_NE(file, nullptr);
        backdrop = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(file);
        startGame();
    }
    void TearDown() override {
        if (backdrop) SDL_FreeSurface(backdrop);
        window.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        HeadlessGame::TearDown();
    }

    // Gives the window a drawable of w by h pixels; false when the X server
    // would not within a few seconds.
    bool resize(int w, int h) {
        SDL_SetWindowSize(window->window(), w, h);
        for (int i = 0; i < 300; ++i) {
            SDL_PumpEvents();
            int dw = 0, dh = 0;
            SDL_GetRendererOutputSize(window->renderer(), &dw, &dh);
            if (dw == w && dh == h) {
                // GL takes a new size of its buffers at a frame's end.
                window->draw();
                window->draw();
                return true;
            }
            SDL_Delay(10);
        }
        return false;
    }

    // The window's picture of the stage as it stands.
    SDL_Surface* paint(const std::string& name) {
        window->paint();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(window->renderer(), &w, &h);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_RenderReadPixels(window->renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
        if (const char* dir = std::getenv("FQ_WINDOW_PICTURES")) IMG_SavePNG(s, (std::string(dir) + "/" + name + ".png").c_str());
        return s;
    }

    // The content area as the window's screenshot draws it, at scale 1
    // unless told otherwise.
    SDL_Surface* screenshot(float scale = 1) {
        std::string path = (dir / "shot.png").string(), error;
        EXPECT_TRUE(window->screenshot(path, scale, error)) << error;
        SDL_Surface* file = IMG_Load(path.c_str());
        SDL_Surface* s = file ? SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (file) SDL_FreeSurface(file);
        return s;
    }

    // The backdrop's texel that shows at content point (cx, cy): the picture
    // of 500 by 710 centred on the content, carried on as mirrored copies.
    Uint32 backdropAt(int cx, int cy) const {
        auto fold = [](int v, int size) {
            int copy = v >= 0 ? v / size : -((-v + size - 1) / size);
            int within = v - copy * size;
            return copy % 2 != 0 ? size - 1 - within : within;
        };
        return pixelAt(backdrop, fold(cx + 90, 500), fold(cy + 115, 710));
    }

    struct Bars {
        int pixels = 0, off = 0, largest = 0, firstX = -1, firstY = -1;
    };
    // Every pixel of `shot` outside the content (at scale 1, its top left at
    // ox, oy) against the backdrop there, darkened by `shade` (the part of
    // black laid over it).
    Bars compareBars(const SDL_Surface* shot, int ox, int oy, float shade = 0) const {
        Bars b;
        for (int y = 0; y < shot->h; ++y) {
            for (int x = 0; x < shot->w; ++x) {
                if (x >= ox && x < ox + 320 && y >= oy && y < oy + 480) continue;
                Uint32 want = backdropAt(x - ox, y - oy);
                if (shade > 0) {
                    Uint32 dim = 0;
                    for (int s : {0, 8, 16}) dim |= Uint32(std::lround(((want >> s) & 255) * (1 - shade))) << s;
                    want = dim;
                }
                int gap = channelGap(pixelAt(shot, x, y), want);
                ++b.pixels;
                if (gap > 3) {
                    if (b.off++ == 0) b.firstX = x, b.firstY = y;
                }
                b.largest = std::max(b.largest, gap);
            }
        }
        return b;
    }

    struct Content {
        int off = 0, offAtEdges = 0;
    };
    // The content of `shot` (its top left at ox, oy) against the screenshot:
    // each pixel as one of the screenshot's within a pixel of the place, and
    // how many are not, in all and on the content's four outer lines. The
    // window and a screenshot letter a text on a half pixel, and draw an
    // edge through the middle of a pixel, now one way, now the other (the
    // window's surface is larger, a screenshot's upside down in GL), but a
    // cut in the wrong place or a piece left out is whole lines of pixels.
    Content compareContent(const SDL_Surface* shot, int ox, int oy, const SDL_Surface* content) const {
        Content c;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 320; ++x) {
                Uint32 p = pixelAt(shot, ox + x, oy + y);
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        int sx = std::clamp(x + dx, 0, 319), sy = std::clamp(y + dy, 0, 479);
                        near = channelGap(p, pixelAt(content, sx, sy)) <= 2;
                    }
                if (near) continue;
                ++c.off;
                if (x == 0 || x == 319 || y == 0 || y == 479) ++c.offAtEdges;
            }
        }
        return c;
    }
};

TEST_F(GameWindow, OpensAtTheLargestWholeMultipleThatTheScreenTakes) {
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    int n = eng::sdl::defaultWindowMultiple(usable.w, usable.h);
    int w = 0, h = 0;
    SDL_GetWindowSize(window->window(), &w, &h);
    EXPECT_EQ(w, 320 * n);
    EXPECT_EQ(h, 480 * n);
    if (usable.w == 1920 && usable.h == 1080) EXPECT_EQ(n, 2) << "the X server of ctest's own";
}

#ifdef FQ_TEST_X11
TEST_F(GameWindow, ShowsTheGamesIcon) {
    EXPECT_EQ(window->iconError(), "");
    testsupport::WindowIcon shown;
    std::string error;
    ASSERT_TRUE(testsupport::readWindowIcon(window->window(), shown, error)) << error;
    SDL_Surface* file = IMG_Load(icon.c_str());
    ASSERT_NE(file, nullptr);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(file);
    EXPECT_EQ(shown.width, argb->w);
    EXPECT_EQ(shown.height, argb->h);
    if (shown.width == argb->w && shown.height == argb->h) {
        int differ = 0;
        for (int y = 0; y < argb->h; ++y)
            for (int x = 0; x < argb->w; ++x)
                if (shown.argb[static_cast<size_t>(y * argb->w + x)] != pixelAt(argb, x, y)) ++differ;
        EXPECT_EQ(differ, 0) << "the icon's pixels, as its file holds them";
    }
    SDL_FreeSurface(argb);
}
#endif

TEST_F(GameWindow, BarsShowTheBackdropOnAnyShapeAndTheContentIsCutAtItsEdge) {
    // The main screen at rest: its bottom panel (600 wide) and bars (700
    // wide) reach well past the content's sides.
    run("advance 10000\n");
    SDL_Surface* content = screenshot();
    ASSERT_NE(content, nullptr);
    struct Shape {
        const char* name;
        int w, h;  // a drawable at scale 1: the content 320 by 480 in the middle
    } shapes[] = {
        {"landscape", 1400, 480},  // past the backdrop's sides: copies mirrored across
        {"portrait", 320, 800},    // past its top and bottom: copies mirrored up and down
        {"a little wider", 400, 480},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(resize(s.w, s.h));
        SDL_Surface* shot = paint(s.name);
        int ox = (s.w - 320) / 2, oy = (s.h - 480) / 2;
        Bars b = compareBars(shot, ox, oy);
        EXPECT_GT(b.pixels, 0);
        EXPECT_EQ(b.off, 0) << "bar pixels not the backdrop's: " << b.off << " of " << b.pixels << ", first at " << b.firstX
                            << "," << b.firstY << ", largest difference " << b.largest;
        Content c = compareContent(shot, ox, oy, content);
        EXPECT_LT(c.off, 320 * 480 / 100) << "content pixels not as the screenshot draws them";
        EXPECT_LT(c.offAtEdges, 16) << "on the content's outer lines";
        SDL_FreeSurface(shot);
    }
    SDL_FreeSurface(content);

    // A modal panel's shade (black, 0.8) darkens the bars as it darkens the content.
    run("press About\nadvance 1000\n");
    ASSERT_TRUE(resize(1400, 480));
    SDL_Surface* shot = paint("landscape, about");
    Bars b = compareBars(shot, 540, 0, 0.8f);
    EXPECT_EQ(b.off, 0) << "bar pixels not the shaded backdrop's: " << b.off << " of " << b.pixels << ", first at "
                        << b.firstX << "," << b.firstY << ", largest difference " << b.largest;
    SDL_FreeSurface(shot);
}

// The game with ads on, a banner up below the content.
struct BannerWindow : GameWindow {
    void SetUp() override {
        game.gameconfig().applySettings({{"adkeys.appid", "sim-app"},
                                         {"adkeys.interstitial_id", "sim-int"},
                                         {"adkeys.banner_id", "sim-ban"},
                                         {"adkeys.adtoshow", "all"}});
        GameWindow::SetUp();
    }

    // A click of the mouse at (x, y) of the window, as the window takes it
    // in, and a frame to deliver it.
    void click(int x, int y) {
        for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = SDL_GetWindowID(window->window());
            e.button.which = 0;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
        }
        window->pumpEvents();
        run("advance 100\n");
    }
};

// In a tall window the banner lies in the bar below the content, which keeps
// its size; in a window of the area's own shape the content shrinks above
// it, as the screenshot shows it. In both, a click on a control where the
// window shows it reaches the control, and one on the banner the banner.
TEST_F(BannerWindow, TheBannerLiesBelowTheContentAndEachTakesItsOwnClicks) {
    run("advance 13000\n");
    ASSERT_EQ(game.state()["ads"]["banner"], "visible");
    ASSERT_EQ(rt.stage().stripHeight, 50);
    std::vector<std::string> heard;
    ASSERT_NE(game.xad().adapter(), nullptr);
    game.xad().adapter()->onEvent = [&](const eng::AdEvent& e) { heard.push_back(e.phase + ":" + e.type); };
    // The content alone: the banner shows only in the strip.
    rt.stage().stripHeight = 0;
    SDL_Surface* content = screenshot();
    rt.stage().stripHeight = 50;
    ASSERT_NE(content, nullptr);
    const Uint32 bannerFill = 0xffe6e6eb;  // 0.9, 0.9, 0.92

    struct Shape {
        const char* name;
        int w, h;
    } shapes[] = {{"a tall window", 320, 800}, {"a window of the area's shape", 640, 960}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(resize(s.w, s.h));
        SDL_Surface* shot = paint(std::string("banner, ") + s.name);
        const eng::Letterbox box = eng::fitContent(s.w, s.h, 50);
        const eng::LetterboxPixels px = eng::letterboxPixels(box, s.w, s.h);
        ASSERT_FALSE(px.strip.empty());
        EXPECT_EQ(px.strip.y0, px.content.y1) << "right below the content";
        int midY = (px.strip.y0 + px.strip.y1) / 2;
        for (int x : {px.strip.x0 + 4, px.strip.x1 - 5})
            EXPECT_LE(channelGap(pixelAt(shot, x, midY), bannerFill), 3) << "the banner's fill at " << x << "," << midY;
        if (s.w == 320) {
            EXPECT_EQ(px.content, (eng::PixelBox{0, 135, 320, 615})) << "the content its full size";
            Content c = compareContent(shot, 0, 135, content);
            EXPECT_LT(c.off, 320 * 480 / 100) << "content pixels not as the screenshot draws them";
        } else {
            EXPECT_LT(px.content.y1 - px.content.y0, s.h) << "the content shrinks";
            // The screenshot at scale 2 is this window's picture. The window,
            // at 1.8 pixels a unit, letters the texts and picks the pictures
            // of its own scale, the screenshot those of scale 2, so edges
            // differ pixel by pixel: the two are compared in blocks of 16
            // pixels, where a piece 8 pixels out of place differs by a hundred.
            SDL_Surface* same = screenshot(2);
            ASSERT_NE(same, nullptr);
            if (const char* dir = std::getenv("FQ_WINDOW_PICTURES"))
                IMG_SavePNG(same, (std::string(dir) + "/banner, the screenshot at scale 2.png").c_str());
            auto block = [](const SDL_Surface* pic, int bx, int by, int shift) {
                long sum = 0;
                for (int y = by; y < by + 16; ++y)
                    for (int x = bx; x < bx + 16; ++x) sum += (pixelAt(pic, x, y) >> shift) & 255;
                return static_cast<int>(sum / 256);
            };
            int largest = 0;
            for (int by = 0; by + 16 <= s.h; by += 16)
                for (int bx = 0; bx + 16 <= s.w; bx += 16)
                    for (int shift : {0, 8, 16})
                        largest = std::max(largest, std::abs(block(shot, bx, by, shift) - block(same, bx, by, shift)));
            EXPECT_LE(largest, 24) << "the screenshot and the window differ";
            SDL_FreeSurface(same);
        }
        SDL_FreeSurface(shot);

        // About, at (80, 455) of the content, where the banner once lay.
        click(static_cast<int>(box.offsetX + 80 * box.scale), static_cast<int>(box.offsetY + 455 * box.scale));
        run("advance 800\n");
        EXPECT_EQ(game.state()["panel"], "about");
        run("press image:exit.png\nadvance 800\n");
        ASSERT_EQ(game.state()["panel"], "");
        heard.clear();
        click((px.strip.x0 + px.strip.x1) / 2, midY);
        EXPECT_EQ(heard, std::vector<std::string>{"clicked:banner"});
        EXPECT_EQ(game.state()["panel"], "");
    }
    game.xad().adapter()->onEvent = nullptr;
    SDL_FreeSurface(content);
}

}  // namespace
