// The canvas's batching changes how many calls a frame takes, never the
// picture: scenes drawn with batching on and off through the headless host,
// at scale 1 and 2, compared pixel by pixel. And once a frame has been
// drawn, the frames after it ask the file system nothing.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "engine/backends/headless/headless_host.h"
#include "engine/backends/canvas_scenes.h"

using namespace eng;
using testscenes::Difference;
namespace fs = std::filesystem;

namespace {

struct CanvasBatching : ::testing::Test {
    fs::path docs = fs::temp_directory_path() / ("fq-batching-" + std::to_string(::getpid()));
    Runtime rt{1};
    std::unique_ptr<headless::HeadlessHost> host;

    void SetUp() override {
        fs::create_directories(docs);
        host = std::make_unique<headless::HeadlessHost>(rt, FQ_TEST_RESOURCE_DIR, docs.string());
    }
    void TearDown() override {
        host.reset();
        fs::remove_all(docs);
    }
    void clearStage() {
        while (rt.stage().numChildren() > 0) rt.stage().child(0)->removeSelf();
    }

    struct BothWays {
        Difference difference;
        int callsOneByOne = 0, callsBatched = 0;
    };
    // Draws the stage one piece at a time and batched, at `scale`.
    BothWays drawBothWays(float scale) {
        BothWays out;
        host->setCanvasBatching(false);
        SDL_Surface* one = host->renderSurface(scale);
        out.callsOneByOne = host->canvas()->drawCalls();
        host->setCanvasBatching(true);
        SDL_Surface* batched = host->renderSurface(scale);
        out.callsBatched = host->canvas()->drawCalls();
        EXPECT_NE(one, nullptr);
        EXPECT_NE(batched, nullptr);
        if (one && batched) out.difference = testscenes::compare(one, batched, 0);
        SDL_FreeSurface(one);
        SDL_FreeSurface(batched);
        return out;
    }
};

void expectSame(const Difference& d, const std::string& what) {
    EXPECT_EQ(d.pixels, 0) << what << ": first at " << d.firstX << "," << d.firstY << ", largest difference "
                           << d.largest;
}

TEST_F(CanvasBatching, ABusySceneLooksTheSameBatchedOrNot) {
    testscenes::busy(rt.stage());
    for (float scale : {1.0f, 2.0f}) {
        BothWays b = drawBothWays(scale);
        expectSame(b.difference, "scale " + std::to_string(scale));
        EXPECT_LT(b.callsBatched, b.callsOneByOne) << "scale " << scale;
    }
}

// The board: every cell's tile, outline and highlight, and the balloons over
// them. At scale 2 neighbouring cells lie a pixel apart, so the tiles go out
// together, the fills together, and the balloons one call a colour.
TEST_F(CanvasBatching, ABoardOfTilesAndOutlinesTakesAFewCalls) {
    std::mt19937 rnd(3);
    testscenes::board(*rt.stage().newGroup(), rnd, false);
    BothWays at2 = drawBothWays(2);
    expectSame(at2.difference, "scale 2");
    EXPECT_GT(at2.callsOneByOne, 200);
    EXPECT_LE(at2.callsBatched, 8) << "tiles, fills and six colours";
    // At scale 1 the outlines come within half a pixel of the next tile:
    // fewer pieces may be put together, and the picture stays the same.
    expectSame(drawBothWays(1).difference, "scale 1");
}

// What nothing of can be seen is never sent: what an opaque picture over the
// whole target hides, and what lies wholly off it. Whatever lets something
// through (a see-through picture, a faded one, one that leaves an edge) hides
// nothing.
TEST_F(CanvasBatching, HiddenAndOffTargetPiecesAreNotDrawn) {
    const struct {
        const char* what;
        std::function<void(Stage&)> over;  // drawn over three pictures and a box
        int calls;
    } cases[] = {
        {"an opaque backdrop over everything", [](Stage& s) { s.newImage("bg2.jpg", 500, 710, 160, 240); }, 1},
        {"an opaque backdrop, turned, over everything",
         [](Stage& s) { s.newImage("bg2.jpg", 800, 900, 160, 240)->rotation = 20; }, 1},
        {"a faded backdrop", [](Stage& s) { s.newImage("bg2.jpg", 500, 710, 160, 240)->alpha = 0.99f; }, 5},
        {"an opaque backdrop that leaves an edge",
         [](Stage& s) { s.newImage("bg2.jpg", 318, 710, 160, 240); }, 5},
        {"a see-through picture over everything", [](Stage& s) { s.newImage("jelly.png", 500, 710, 160, 240); }, 5},
        {"pieces off the target",
         [](Stage& s) {
             s.newImage("candya.png", 30, 30, -20, 100);
             s.newRect(340, 100, 30, 30);
             s.newText("far", 100, 530, "Rockwell", 20);
         },
         4},
    };
    for (const auto& c : cases) {
        clearStage();
        Stage& s = rt.stage();
        s.newImage("candya.png", 30, 30, 50, 50);
        s.newImage("candyb.png", 30, 30, 55, 50);
        s.newImage("candyc.png", 30, 30, 60, 50);
        s.newRect(60, 60, 50, 50)->setFillColor(1, 0, 0, 0.5f);
        c.over(s);
        for (float scale : {1.0f, 2.0f}) {
            BothWays b = drawBothWays(scale);
            expectSame(b.difference, c.what);
            EXPECT_EQ(b.callsBatched, c.calls) << c.what << " at scale " << scale;
        }
    }
    // A text off the target is not even made.
    clearStage();
    rt.stage().newText("nowhere to be seen", 600, 240, "Rockwell", 20);
    SDL_FreeSurface(host->renderSurface(1));
    EXPECT_EQ(host->canvas()->cachedTexts(), 0u);
    EXPECT_EQ(host->canvas()->drawCalls(), 0);
}

// Image names resolve to their textures once: the frames after the first
// look at no file, found or not, in either folder. A move of the documents
// folder's change count has each documents picture looked at once more, and
// read again only if its file changed.
TEST_F(CanvasBatching, FramesAfterTheFirstLookAtNoFile) {
    auto* files = dynamic_cast<sdl::ImageFiles*>(rt.stage().assetChecker);
    ASSERT_NE(files, nullptr);
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
    IMG_SavePNG(red, (docs / "promo.png").c_str());
    SDL_FreeSurface(red);
    ::testing::internal::CaptureStderr();
    Stage& s = rt.stage();
    testscenes::busy(s);
    s.newImage("nothere.png", 20, 20, 100, 100);
    s.newImage(Folder::Documents, "promo.png", 40, 40, 160, 240);
    s.newImage(Folder::Documents, "missing.png", 40, 40, 100, 240);
    s.newImage(Folder::Documents, "../promo.png", 40, 40, 200, 240);
    for (float scale : {1.0f, 2.0f}) {
        SDL_FreeSurface(host->renderSurface(scale));
        uint64_t afterFirst = files->fileLooks();
        for (int frame = 0; frame < 5; ++frame) {
            host->step();
            SDL_FreeSurface(host->renderSurface(scale));
        }
        EXPECT_EQ(files->fileLooks(), afterFirst) << "scale " << scale;
        Files::documentsChanged();
        SDL_FreeSurface(host->renderSurface(scale));
        uint64_t afterChange = files->fileLooks();
        EXPECT_EQ(afterChange, afterFirst + 2) << "scale " << scale << ": promo.png and missing.png, looked at once";
        SDL_FreeSurface(host->renderSurface(scale));
        EXPECT_EQ(files->fileLooks(), afterChange) << "scale " << scale;
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("nothere.png"), err.rfind("nothere.png")) << err;
    EXPECT_EQ(err.find("missing.png"), err.rfind("missing.png")) << err;
}

// A documents picture replaced in the middle of a frame: the pieces queued
// before keep the picture they were given until the frame is drawn, those
// after it show the new one.
TEST(CanvasDocuments, APictureReplacedWithinAFrameKeepsWhatWasQueued) {
    fs::path docs = fs::temp_directory_path() / ("fq-midframe-" + std::to_string(::getpid()));
    fs::create_directories(docs);
    auto solid = [&](Uint8 r, Uint8 g, Uint8 b) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
        IMG_SavePNG(s, (docs / "promo.png.part").c_str());
        SDL_FreeSurface(s);
        fs::rename(docs / "promo.png.part", docs / "promo.png");
        Files::documentsChanged();
    };
    solid(255, 0, 0);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    {
        sdl::FontLibrary fonts;
        sdl::ImageFiles images("", docs.string());
        sdl::SdlCanvas canvas(renderer, fonts, images);
        canvas.clear({0, 0, 0, 1});
        auto quad = [](float x) { return Quad{{{x, 0}, {x + 20, 0}, {x + 20, 20}, {x, 20}}}; };
        canvas.image(Folder::Documents, "promo.png", quad(0), {1, 1, 1, 1}, BlendMode::Normal);
        solid(0, 255, 0);
        canvas.image(Folder::Documents, "promo.png", quad(20), {1, 1, 1, 1}, BlendMode::Normal);
        canvas.finish();
        SDL_RenderPresent(renderer);
        auto at = [&](int x) {
            Uint8 r, g, b;
            SDL_GetRGB(static_cast<Uint32*>(target->pixels)[10 * (target->pitch / 4) + x], target->format, &r, &g, &b);
            return std::array<int, 3>{r, g, b};
        };
        EXPECT_EQ(at(10), (std::array<int, 3>{255, 0, 0}));
        EXPECT_EQ(at(30), (std::array<int, 3>{0, 255, 0}));
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    fs::remove_all(docs);
}

// A cut (the content's edge in a letterboxed window) holds each piece given
// under it, batched or not: pieces under two cuts never go out in one call,
// and an opaque picture over the whole target hides only what lies in its
// own cut; an empty cut shows nothing.
TEST(CanvasCuts, EachPieceShowsWithinItsOwnCut) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    sdl::FontLibrary fonts;
    sdl::ImageFiles images(FQ_TEST_RESOURCE_DIR, "");
    const Quad whole{{{0, 0}, {200, 0}, {200, 100}, {0, 100}}};
    auto box = [](float x0, float x1, Color c) {
        std::vector<Vertex> v;
        for (Vec2 p : {Vec2{x0, 0}, Vec2{x1, 0}, Vec2{x1, 100}, Vec2{x0, 0}, Vec2{x1, 100}, Vec2{x0, 100}})
            v.push_back({p, c});
        return v;
    };
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
    for (bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "one at a time");
        sdl::SdlCanvas canvas(renderer, fonts, images);
        canvas.setBatching(batched);
        canvas.clear({0, 0, 0, 1});
        const PixelBox left{0, 0, 50, 100}, right{150, 0, 200, 100}, middle{75, 0, 125, 100};
        canvas.clip(&left);
        canvas.fill(box(0, 200, red), BlendMode::Normal);
        canvas.clip(&right);
        canvas.fill(box(0, 200, red), BlendMode::Normal);
        canvas.clip(&middle);
        canvas.image(Folder::Resources, "bg2.jpg", whole, {1, 1, 1, 1}, BlendMode::Normal);
        const PixelBox empty{100, 0, 100, 100};  // shows nothing (SDL would take it for no cut)
        canvas.clip(&empty);
        canvas.fill(box(0, 200, green), BlendMode::Normal);
        canvas.clip(nullptr);
        canvas.fill(box(60, 70, green), BlendMode::Normal);
        canvas.finish();
        SDL_RenderPresent(renderer);
        auto at = [&](int x) {
            Uint8 r, g, b;
            SDL_GetRGB(static_cast<Uint32*>(target->pixels)[50 * (target->pitch / 4) + x], target->format, &r, &g, &b);
            return std::array<int, 3>{r, g, b};
        };
        const std::array<int, 3> black{0, 0, 0}, redPixel{255, 0, 0}, greenPixel{0, 255, 0};
        EXPECT_EQ(at(0), redPixel);
        EXPECT_EQ(at(49), redPixel);
        EXPECT_EQ(at(50), black);
        EXPECT_EQ(at(65), greenPixel);
        EXPECT_EQ(at(74), black);
        std::array<int, 3> sky = at(100);
        EXPECT_GT(sky[2], sky[0]) << "the backdrop's sky";
        EXPECT_EQ(at(125), black);
        EXPECT_EQ(at(149), black);
        EXPECT_EQ(at(150), redPixel);
        EXPECT_EQ(at(199), redPixel);
        if (batched) EXPECT_EQ(canvas.drawCalls(), 4) << "two cuts of red, the picture, the green";
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

}  // namespace
