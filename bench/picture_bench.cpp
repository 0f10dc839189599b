// How long the event thread is held while a promotion's picture is fetched
// and checked: the promotion module and the window's image checker against a
// server of the bench's own on 127.0.0.1, frames run on the real clock as the
// window runs them (no wait for work between frames), and the longest frame
// taken. The pictures are grey PNGs of the sizes given, whole (the 4096 one
// is the largest the game takes; the 20000 one is some 400 KB that decodes
// to 400 MB) or, for 40000, a few bytes whose header says that size.
//
// Then, where a window can be opened (an X server: run it under xvfb-run),
// the picture taken is drawn as the card draws it, in the window's canvas on
// its accelerated renderer, frames going on until it shows: the longest of
// those frames is `longest_draw_ms`. The third argument is where the canvas
// decodes it: 1 on its worker (as the window does), 0 in place on the event
// thread, as the window did before (the check's decoded picture is then
// dropped, so that the canvas decodes the file as it did).
//   xvfb-run -a ./build/bench/fq_bench --benchmark_filter=PromotionPicture
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/backends/sdl/fonts.h"
#include "engine/backends/sdl/sdl_canvas.h"
#include "promotions/promotions.h"
#include "support/http_server.h"
#include "support/png_file.h"
#include "support/promotion_record.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A hidden window with the accelerated renderer, without vsync (a present
// then costs what it costs), or none where there is no display.
struct BenchWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    BenchWindow() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window = SDL_CreateWindow("bench", 0, 0, 640, 960, SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    ~BenchWindow() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void BM_PromotionPictureHoldsTheEventThread(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    const bool whole = state.range(1) != 0;
    const bool onWorker = state.range(2) != 0;
    BenchWindow shown;
    eng::sdl::FontLibrary fonts;
    const std::string picture = testsupport::greyPng(side, side, whole ? side : 0);
    nlohmann::json record = testsupport::promotionRecord();
    record["show_image"] = "T";
    const std::string feed = nlohmann::json{{testsupport::kPromotionKey, record}}.dump();
    testsupport::HttpServer server([&](httplib::Server& s) {
        s.Get("/promote/prfizzlumquirk_google.txt",
              [&](const httplib::Request&, httplib::Response& res) { res.set_content(feed, "text/plain"); });
        s.Get("/promote/promo1.png",
              [&](const httplib::Request&, httplib::Response& res) { res.set_content(picture, "image/png"); });
    });
    fs::path root = fs::temp_directory_path() / ("fq-picture-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "docs");

    double longest = 0, fetchMs = 0, longestDraw = 0;
    int frames = 0, taken = 0, drawFrames = 0, draws = 0;
    for (auto _ : state) {
        eng::Files files((root / "docs").string(), FQ_BENCH_RESOURCE_DIR);
        eng::Runtime rt(1);
        eng::sdl::ImageFiles images(FQ_BENCH_RESOURCE_DIR, (root / "docs").string());
        rt.stage().assetChecker = &images;
        {
            game::GameConfig gc(&files, &rt);
            gc.console = [](const std::string&) {};
            gc.applySettings({{"promotions.url", server.url("/promote/")},
                              {"promotions.key", testsupport::kPromotionKey},
                              {"promotions.logerror", "F"},
                              {"http.timeout_ms", "20000"}});
            game::Promotions promotions(rt, gc, &files);
            promotions.console = [](const std::string&) {};
            auto start = Clock::now();
            promotions.initiate();
            // Frames at 60 a second, each as long as it takes, until the fetch
            // has ended (the outcome of the check comes at a frame's start).
            for (int i = 0; gc.getAppConfig().promotions.initiating && i < 60 * 60; ++i) {
                auto before = Clock::now();
                rt.frame(msBetween(start, before));
                auto after = Clock::now();
                longest = std::max(longest, msBetween(before, after));
                ++frames;
                std::this_thread::sleep_until(before + std::chrono::microseconds(16667));
            }
            fetchMs += msBetween(start, Clock::now());
            bool got = gc.getAppConfig().promotions.gotpromotion;
            taken += got;
            if (got && shown.renderer) {
                // The card's picture, drawn in the window's canvas until it shows.
                eng::sdl::SdlCanvas canvas(shown.renderer, fonts, images);
                canvas.setPictureDecoding(onWorker ? eng::sdl::PictureDecoding::OnWorker
                                                   : eng::sdl::PictureDecoding::InPlace);
                std::string path = (root / "docs" / "downloads" / "promo1.png").string();
                eng::sdl::FileStamp stamp;
                if (!onWorker && eng::sdl::stampOfFile(path, stamp))
                    SDL_FreeSurface(images.handOff()->take(path, stamp));
                rt.stage().newImage(eng::Folder::Downloads, "promo1.png", 164, 79, 160, 100);
                ++draws;
                for (int i = 0; i < 60 * 60; ++i) {
                    auto before = Clock::now();
                    rt.frame(msBetween(start, before));
                    canvas.setPixelScale(2);
                    canvas.clear(eng::kBackdropColour);
                    eng::drawScene(rt.stage(), canvas, eng::Affine::scaleOffset(2, 0, 0));
                    canvas.finish();
                    SDL_RenderPresent(shown.renderer);
                    auto after = Clock::now();
                    longestDraw = std::max(longestDraw, msBetween(before, after));
                    ++drawFrames;
                    if (canvas.picturesUnderWay() == 0) break;
                    std::this_thread::sleep_until(before + std::chrono::microseconds(16667));
                }
            }
        }
        rt.stage().assetChecker = nullptr;
        fs::remove_all(root / "docs");
        fs::create_directories(root / "docs");
    }
    fs::remove_all(root);
    state.counters["longest_frame_ms"] = longest;
    state.counters["fetch_ms"] = fetchMs / static_cast<double>(state.iterations());
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
    state.counters["taken"] = taken / static_cast<double>(state.iterations());
    state.counters["png_kb"] = static_cast<double>(picture.size()) / 1024;
    if (draws > 0) {
        state.counters["longest_draw_ms"] = longestDraw;
        state.counters["draw_frames"] = drawFrames / static_cast<double>(draws);
    }
}
BENCHMARK(BM_PromotionPictureHoldsTheEventThread)
    ->ArgNames({"side", "whole", "worker"})
    ->Args({164, 1, 1})
    ->Args({164, 1, 0})
    ->Args({4096, 1, 1})
    ->Args({4096, 1, 0})
    ->Args({20000, 1, 1})
    ->Args({40000, 0, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
