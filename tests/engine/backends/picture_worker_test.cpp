// Pictures of the downloads folder decoded off the event thread: the canvas
// as the window has it (its pictures decoded on its worker), here on SDL's
// software renderer so that no display is needed. Every decode is seen by
// the test's hook, with the thread it runs on; the hook can hold the
// worker's decodes, never the test's own thread (the event thread here),
// so that a decode there shows in the log instead of hanging the test.
#include "engine/backends/sdl/picture_worker.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/sdl/fonts.h"
#include "engine/backends/sdl/sdl_canvas.h"
#include "engine/runtime.h"

using namespace eng;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

constexpr Pixel kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

// Every decode of a picture file, by thread, and the gate that holds the
// worker's.
struct DecodeLog {
    static inline std::mutex m;
    static inline std::condition_variable changed;
    static inline std::vector<std::pair<std::thread::id, std::string>> decodes;
    static inline bool held = false;
    static inline std::thread::id eventThread;

    static void hook(const char* path) {
        std::unique_lock<std::mutex> lock(m);
        decodes.emplace_back(std::this_thread::get_id(), fs::path(path).filename().string());
        changed.notify_all();
        if (std::this_thread::get_id() == eventThread) return;
        changed.wait_for(lock, 20s, [] { return !held; });
    }
    static void reset() {
        std::lock_guard<std::mutex> lock(m);
        decodes.clear();
        held = false;
        eventThread = std::this_thread::get_id();
    }
    static void hold(bool on) {
        {
            std::lock_guard<std::mutex> lock(m);
            held = on;
        }
        changed.notify_all();
    }
    // Waits (boundedly) until n decodes have begun.
    static bool waitFor(size_t n) {
        std::unique_lock<std::mutex> lock(m);
        return changed.wait_for(lock, 20s, [n] { return decodes.size() >= n; });
    }
    static size_t count() {
        std::lock_guard<std::mutex> lock(m);
        return decodes.size();
    }
    static size_t onEventThread() {
        std::lock_guard<std::mutex> lock(m);
        size_t n = 0;
        for (auto& d : decodes) n += d.first == eventThread;
        return n;
    }
};

void writePng(const fs::path& p, int w, int h, const std::function<Pixel(int x, int y)>& colour) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Pixel c = colour(x, y);
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
                SDL_MapRGBA(s->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b), 255);
        }
    IMG_SavePNG(s, p.c_str());
    SDL_FreeSurface(s);
}

void writeSolidPng(const fs::path& p, int w, int h, Pixel c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr,
                 SDL_MapRGBA(s->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b), 255));
    IMG_SavePNG(s, p.c_str());
    SDL_FreeSurface(s);
}

// As a download lands: written beside it, renamed over it, and the
// documents folder's change count moved (eng::Http moves it after the rename).
void landPng(const fs::path& p, int w, int h, Pixel c) {
    fs::path part = p.string() + ".tmp1";
    writeSolidPng(part, w, h, c);
    fs::rename(part, p);
    Files::documentsChanged();
}

struct WorkerCanvas : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("fq-picture-worker-" + std::to_string(::getpid()));
    fs::path res = root / "res";
    fs::path docs = root / "docs";
    fs::path downloads = docs / Files::kDownloadsFolder;
    Runtime rt{1};
    sdl::FontLibrary fonts;
    std::unique_ptr<sdl::ImageFiles> images;
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<sdl::SdlCanvas> canvas;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(res);
        fs::create_directories(downloads);
        images = std::make_unique<sdl::ImageFiles>(res.string(), docs.string());
        target = SDL_CreateRGBSurfaceWithFormat(0, 320, 480, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        canvas = std::make_unique<sdl::SdlCanvas>(renderer, fonts, *images);
        canvas->setPictureDecoding(sdl::PictureDecoding::OnWorker);
        DecodeLog::reset();
        sdl::setDecodeHookForTests(&DecodeLog::hook);
    }
    void TearDown() override {
        DecodeLog::hold(false);
        canvas.reset();
        sdl::setDecodeHookForTests(nullptr);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (target) SDL_FreeSurface(target);
        images.reset();
        fs::remove_all(root);
    }

    // One frame drawn, as the window draws it.
    void frame() {
        canvas->clear(kBackdropColour);
        drawScene(rt.stage(), *canvas, Affine::scaleOffset(1, 0, 0));
        canvas->finish();
    }
    Pixel at(int x, int y) const {
        Uint32 v = static_cast<Uint32*>(target->pixels)[y * (target->pitch / 4) + x];
        Uint8 r, g, b;
        SDL_GetRGB(v, target->format, &r, &g, &b);
        return {r, g, b};
    }
    // Frames, a few milliseconds apart, until the pixel shows `want`; the
    // number of frames drawn, or -1 when it never did within the time.
    int framesUntil(int x, int y, Pixel want) {
        auto end = std::chrono::steady_clock::now() + 20s;
        for (int n = 1; std::chrono::steady_clock::now() < end; ++n) {
            frame();
            if (at(x, y) == want) return n;
            std::this_thread::sleep_for(2ms);
        }
        return -1;
    }
    Pixel backdrop() const {
        return {static_cast<int>(kBackdropColour.r * 255 + 0.5f), static_cast<int>(kBackdropColour.g * 255 + 0.5f),
                static_cast<int>(kBackdropColour.b * 255 + 0.5f)};
    }
};

// The first frames with a just-downloaded picture draw without it while the
// worker decodes it (held there), the picture shows within a few frames of
// the decode's end, and nothing decodes it on the event thread, then or
// later. The frames after that look at no file and decode nothing.
TEST_F(WorkerCanvas, ADownloadedPictureIsDecodedOffTheEventThreadAndShowsSoonAfter) {
    writeSolidPng(downloads / "promo.png", 328, 158, kRed);
    rt.stage().newImage(Folder::Downloads, "promo.png", 164, 79, 160, 100);
    DecodeLog::hold(true);
    frame();
    ASSERT_TRUE(DecodeLog::waitFor(1));
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(at(160, 100), backdrop()) << "frame " << i << ": a picture still on its way draws nothing";
    }
    EXPECT_EQ(canvas->picturesUnderWay(), 1);
    EXPECT_EQ(DecodeLog::onEventThread(), 0u);
    DecodeLog::hold(false);
    int frames = framesUntil(160, 100, kRed);
    EXPECT_GT(frames, 0) << "the picture never showed";
    EXPECT_EQ(canvas->picturesUnderWay(), 0);
    uint64_t looks = images->fileLooks();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(at(160, 100), kRed);
    EXPECT_EQ(images->fileLooks(), looks);
    EXPECT_EQ(DecodeLog::count(), 1u) << "decoded once";
    EXPECT_EQ(DecodeLog::onEventThread(), 0u);
}

// A picture the worker made goes into its texture a few rows a frame; it
// shows only once whole, both its halves as they are.
TEST_F(WorkerCanvas, ALargePictureShowsOnlyOnceItsTextureIsWhole) {
    const int side = 2048;  // 16 MiB of pixels: more than a frame's fill
    ASSERT_GT(size_t{side} * side * 4, sdl::SdlCanvas::kFillBytesPerFrame);
    writePng(downloads / "large.png", side, side, [](int, int y) { return y < side / 2 ? kRed : kBlue; });
    rt.stage().newImage(Folder::Downloads, "large.png", 320, 480, 160, 240);
    int frames = framesUntil(160, 10, kRed);
    ASSERT_GT(frames, 0) << "the picture never showed";
    EXPECT_EQ(at(160, 470), kBlue) << "the first frame that shows the picture shows all of it";
    EXPECT_EQ(DecodeLog::onEventThread(), 0u);
}

// A new download of the name is decoded afresh, on the worker, once the
// documents folder's count moves; the old picture's surface is never shown
// for it. A download landing while the old one is being decoded is decoded
// after it, and only the new one shows.
TEST_F(WorkerCanvas, AReplacedDownloadIsDecodedAfresh) {
    fs::path p = downloads / "promo.png";
    writeSolidPng(p, 328, 158, kRed);
    rt.stage().newImage(Folder::Downloads, "promo.png", 164, 79, 160, 100);
    ASSERT_GT(framesUntil(160, 100, kRed), 0);
    ASSERT_EQ(DecodeLog::count(), 1u);

    landPng(p, 328, 158, kGreen);
    EXPECT_GT(framesUntil(160, 100, kGreen), 0) << "the new download";
    EXPECT_EQ(DecodeLog::count(), 2u);

    // Held in the middle of its decode, a download lands over it.
    DecodeLog::hold(true);
    landPng(p, 328, 158, kBlue);
    frame();
    ASSERT_TRUE(DecodeLog::waitFor(3));
    landPng(p, 328, 158, kRed);
    frame();
    DecodeLog::hold(false);
    std::vector<Pixel> seen;
    auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end && (seen.empty() || !(seen.back() == kRed))) {
        frame();
        seen.push_back(at(160, 100));
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), kRed) << "the latest download shows";
    for (const Pixel& px : seen) EXPECT_TRUE(px == backdrop() || px == kRed) << px << ": only the file as it is now";
    EXPECT_EQ(DecodeLog::onEventThread(), 0u);
}

// The download's check decodes the picture on the HTTP client's worker and
// hands the surface over: the canvas shows it without decoding it again,
// in either way of decoding. Only the very file that was checked is taken:
// another one put in its place is decoded.
TEST_F(WorkerCanvas, TheDownloadsCheckHandsItsPictureToTheCanvas) {
    AssetChecker::PictureCheck check = images->pictureCheck();
    auto download = [&](const std::string& name, Pixel c) {
        fs::path part = downloads / (name + ".tmp1");
        writeSolidPng(part, 328, 158, c);
        std::string verdict = "not run";
        std::thread worker([&] { verdict = check(part.string()); });
        worker.join();
        ASSERT_EQ(verdict, "");
        fs::rename(part, downloads / name);
        Files::documentsChanged();
    };
    for (auto mode : {sdl::PictureDecoding::OnWorker, sdl::PictureDecoding::InPlace}) {
        SCOPED_TRACE(mode == sdl::PictureDecoding::OnWorker ? "on the worker" : "in place");
        Ref<Group> shown = rt.stage().newGroup();
        canvas = std::make_unique<sdl::SdlCanvas>(renderer, fonts, *images);
        canvas->setPictureDecoding(mode);
        DecodeLog::reset();

        download("checked.png", kRed);
        ASSERT_EQ(DecodeLog::count(), 1u) << "the check's";
        shown->newImage(Folder::Downloads, "checked.png", 164, 79, 160, 100);
        EXPECT_GT(framesUntil(160, 100, kRed), 0);
        EXPECT_EQ(DecodeLog::count(), 1u) << "the canvas took the check's picture";

        // Checked, then another file put in its place before it is drawn.
        download("swapped.png", kRed);
        landPng(downloads / "swapped.png", 328, 158, kGreen);
        shown->newImage(Folder::Downloads, "swapped.png", 164, 79, 160, 300);
        EXPECT_GT(framesUntil(160, 300, kGreen), 0) << "the file as it is, not the one checked";
        EXPECT_EQ(DecodeLog::count(), 3u);
        EXPECT_EQ(DecodeLog::onEventThread(), mode == sdl::PictureDecoding::InPlace ? 1u : 0u);
        shown->removeSelf();
    }
    EXPECT_EQ(images->handOff()->kept(), 2u) << "swapped.png's checked pictures, never taken";
}

// What the hand-off keeps is bounded: a surface over the bound is not
// kept, and the newest ones stay.
TEST(PictureHandOff, KeepsTheNewestPicturesWithinItsBound) {
    fs::path dir = fs::temp_directory_path() / ("fq-hand-off-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    sdl::PictureHandOff handOff;
    auto surface = [](int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888); };
    auto stamped = [&](const std::string& name) {
        writeSolidPng(dir / name, 2, 2, kRed);
        sdl::FileStamp s;
        EXPECT_TRUE(sdl::stampOfFile((dir / name).string(), s));
        return s;
    };
    sdl::FileStamp a = stamped("a.png"), b = stamped("b.png"), c = stamped("c.png");
    std::string pa = (dir / "a.png").string(), pb = (dir / "b.png").string(), pc = (dir / "c.png").string();
    handOff.keep(pa, a, surface(4096, 4096 / 2));
    handOff.keep(pb, b, surface(4096, 4096 / 2));
    EXPECT_EQ(handOff.kept(), 2u) << "two halves of the bound";
    handOff.keep(pc, c, surface(16, 16));
    EXPECT_EQ(handOff.kept(), 2u) << "the oldest made room";
    EXPECT_EQ(handOff.take(pa, a), nullptr);
    handOff.keep(pa, a, surface(4097, 4096));
    EXPECT_EQ(handOff.kept(), 2u) << "larger than the bound: not kept";
    EXPECT_EQ(handOff.take(pb, a), nullptr) << "a stamp of a file no longer kept";
    EXPECT_EQ(handOff.take((dir / "other" / "b.png").string(), b), nullptr) << "another folder";
    SDL_Surface* got = handOff.take(pb, b);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->w, 4096);
    SDL_FreeSurface(got);
    EXPECT_EQ(handOff.take(pb, b), nullptr) << "taken once";
    fs::remove_all(dir);
}

// Halving a surface: each pixel the mean of the four it stands for (of
// the two or the one in an odd last column or row), colours weighed by
// their alpha so that a clear pixel's colour counts for nothing.
TEST(HalvedPicture, EachPixelIsTheMeanOfTheFourItStandsFor) {
    struct Case {
        const char* what;
        Uint32 format;
        std::vector<Uint32> pixels;  // 3 by 3, row by row, as SDL_MapRGBA gives them for the format
        std::vector<std::array<int, 4>> want;  // 2 by 2, RGBA
    };
    auto rgba = [](Uint32 format, int r, int g, int b, int a) {
        SDL_PixelFormat* f = SDL_AllocFormat(format);
        Uint32 v = SDL_MapRGBA(f, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b), static_cast<Uint8>(a));
        SDL_FreeFormat(f);
        return v;
    };
    const Uint32 A = SDL_PIXELFORMAT_ARGB8888, B = SDL_PIXELFORMAT_ABGR8888, X = SDL_PIXELFORMAT_RGB888;
    const Case cases[] = {
        {"opaque greys, odd edges", X,
         {rgba(X, 0, 0, 0, 255), rgba(X, 100, 100, 100, 255), rgba(X, 7, 7, 7, 255),
          rgba(X, 200, 200, 200, 255), rgba(X, 255, 255, 255, 255), rgba(X, 9, 9, 9, 255),
          rgba(X, 10, 20, 30, 255), rgba(X, 30, 40, 50, 255), rgba(X, 1, 2, 3, 255)},
         {{139, 139, 139, 255}, {8, 8, 8, 255}, {20, 30, 40, 255}, {1, 2, 3, 255}}},
        {"clear pixels lend no colour", A,
         {rgba(A, 255, 0, 0, 255), rgba(A, 0, 255, 0, 0), rgba(A, 0, 0, 255, 0),
          rgba(A, 0, 255, 0, 0), rgba(A, 255, 0, 0, 255), rgba(A, 0, 0, 255, 0),
          rgba(A, 0, 0, 0, 0), rgba(A, 50, 60, 70, 0), rgba(A, 0, 0, 255, 64)},
         {{255, 0, 0, 128}, {0, 0, 255, 0}, {25, 30, 35, 0}, {0, 0, 255, 64}}},
        {"half see-through, the other byte order", B,
         {rgba(B, 255, 255, 255, 255), rgba(B, 0, 0, 0, 85), rgba(B, 0, 0, 0, 0),
          rgba(B, 255, 255, 255, 255), rgba(B, 0, 0, 0, 85), rgba(B, 0, 0, 0, 0),
          rgba(B, 0, 0, 0, 0), rgba(B, 0, 0, 0, 0), rgba(B, 0, 0, 0, 0)},
         {{191, 191, 191, 170}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 3, 32, c.format);
        for (int i = 0; i < 9; ++i) static_cast<Uint32*>(s->pixels)[(i / 3) * (s->pitch / 4) + i % 3] = c.pixels[i];
        SDL_Surface* h = sdl::halved(s);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->w, 2);
        EXPECT_EQ(h->h, 2);
        EXPECT_EQ(h->format->format, c.format);
        for (int i = 0; i < 4; ++i) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(static_cast<Uint32*>(h->pixels)[(i / 2) * (h->pitch / 4) + i % 2], h->format, &r, &g, &b, &a);
            EXPECT_EQ((std::array<int, 4>{r, g, b, a}), c.want[i]) << "pixel " << i;
        }
        SDL_FreeSurface(h);
        SDL_FreeSurface(s);
    }
    SDL_Surface* palette = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 8, SDL_PIXELFORMAT_INDEX8);
    EXPECT_EQ(sdl::halved(palette), nullptr) << "only surfaces of four bytes a pixel";
    SDL_FreeSurface(palette);
}

// The worker halves a picture wider or taller than the bound it is given,
// in the texture's format, until it fits, and leaves one within it whole.
TEST(HalvedPicture, APictureLargerThanTheBoundIsHalvedUntilItFits) {
    fs::path dir = fs::temp_directory_path() / ("fq-halved-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const struct {
        int w, h, mostSide;
        int wantW, wantH;
    } cases[] = {
        {4096, 512, 2048, 2048, 256},
        {4000, 600, 1000, 1000, 150},
        {2049, 30, 2048, 1025, 15},
        {64, 2048, 2048, 64, 2048},
        {300, 200, 0, 300, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " by " + std::to_string(c.h) + " within " + std::to_string(c.mostSide));
        fs::path p = dir / "picture.png";
        writeSolidPng(p, c.w, c.h, kGreen);
        sdl::PictureJob job;
        job.path = p.string();
        job.textureFormats = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888};
        job.mostSide = c.mostSide;
        sdl::PreparedPicture got = sdl::preparePicture(job, nullptr);
        ASSERT_NE(got.surface, nullptr) << got.why;
        EXPECT_EQ(got.surface->w, c.wantW);
        EXPECT_EQ(got.surface->h, c.wantH);
        EXPECT_EQ(got.w, c.wantW);
        EXPECT_TRUE(got.asTexture);
        Uint8 r, g, b, a;
        SDL_GetRGBA(static_cast<Uint32*>(got.surface->pixels)[0], got.surface->format, &r, &g, &b, &a);
        EXPECT_EQ((std::array<int, 4>{r, g, b, a}), (std::array<int, 4>{0, 255, 0, 255}));
    }
    fs::remove_all(dir);
}

// A picture that cannot be shown is asked of the worker once and reported
// once; a whole one downloaded after it shows.
TEST_F(WorkerCanvas, ADownloadThatDoesNotDecodeIsReportedOnce) {
    fs::path tile = root / "tile.png";
    writeSolidPng(tile, 8, 8, kRed);
    std::string png;
    {
        std::ifstream in(tile, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(downloads / "cut.png", std::ios::binary) << png.substr(0, png.size() / 2);
    rt.stage().newImage(Folder::Downloads, "cut.png", 20, 20, 160, 100);
    ::testing::internal::CaptureStderr();
    auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end && (DecodeLog::count() < 1 || canvas->picturesUnderWay() > 0)) {
        frame();
        std::this_thread::sleep_for(2ms);
    }
    for (int i = 0; i < 5; ++i) frame();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(at(160, 100), backdrop());
    EXPECT_EQ(DecodeLog::count(), 1u) << "asked once";
    const std::string line = "downloaded image cut.png: cannot be decoded";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;

    landPng(downloads / "cut.png", 8, 8, kBlue);
    EXPECT_GT(framesUntil(160, 100, kBlue), 0);
    EXPECT_EQ(DecodeLog::onEventThread(), 0u);
}

// A screenshot is no real-time frame: with the wait on, the picture on its
// way is waited for and drawn in the same frame, still decoded on the worker.
TEST_F(WorkerCanvas, AScreenshotWaitsForThePictureOnItsWay) {
    writeSolidPng(downloads / "promo.png", 328, 158, kRed);
    rt.stage().newImage(Folder::Downloads, "promo.png", 164, 79, 160, 100);
    canvas->setWaitForPictures(true);
    frame();
    EXPECT_EQ(at(160, 100), kRed);
    EXPECT_EQ(canvas->picturesUnderWay(), 0);
    canvas->setWaitForPictures(false);
    // A replaced one as well, in the first frame after it lands.
    landPng(downloads / "promo.png", 328, 158, kGreen);
    canvas->setWaitForPictures(true);
    frame();
    EXPECT_EQ(at(160, 100), kGreen);
    EXPECT_EQ(DecodeLog::count(), 2u);
    EXPECT_EQ(DecodeLog::onEventThread(), 0u);
}

// The canvas going while its worker decodes: the decode under way is let
// finish and dropped, the ones queued behind it are never begun, and
// nothing is left behind (the sanitizer build checks for leaks).
TEST_F(WorkerCanvas, ACanvasGoingWhileItsWorkerDecodesDropsTheWork) {
    for (const char* name : {"one.png", "two.png", "three.png"}) {
        writeSolidPng(downloads / name, 64, 64, kRed);
        rt.stage().newImage(Folder::Downloads, name, 20, 20, 160, 100);
    }
    DecodeLog::hold(true);
    frame();
    ASSERT_TRUE(DecodeLog::waitFor(1));
    EXPECT_EQ(canvas->picturesUnderWay(), 3);
    std::thread release([] {
        std::this_thread::sleep_for(50ms);
        DecodeLog::hold(false);
    });
    canvas.reset();
    release.join();
    EXPECT_EQ(DecodeLog::count(), 1u) << "the queued ones were never begun";
    // The worker of a canvas that drew nothing has nothing to stop.
    canvas = std::make_unique<sdl::SdlCanvas>(renderer, fonts, *images);
    canvas->setPictureDecoding(sdl::PictureDecoding::OnWorker);
}

}  // namespace
