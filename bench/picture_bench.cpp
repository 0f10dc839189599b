// How long the event thread is held while a promotion's picture is fetched
// and checked: the promotion module and the window's image checker against a
// server of the bench's own on 127.0.0.1, frames run on the real clock as the
// window runs them (no wait for work between frames), and the longest frame
// taken. The pictures are grey PNGs of the sizes given, whole (the 4096 one
// is the largest the game takes; the 20000 one is some 400 KB that decodes
// to 400 MB) or, for 40000, a few bytes whose header says that size.
//   ./build/bench/fq_bench --benchmark_filter=PromotionPicture
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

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

void BM_PromotionPictureHoldsTheEventThread(benchmark::State& state) {
    const auto side = static_cast<uint32_t>(state.range(0));
    const bool whole = state.range(1) != 0;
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

    double longest = 0, fetchMs = 0;
    int frames = 0, taken = 0;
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
            for (int i = 0; gc.getAppConfig().promotions.initiating == "T" && i < 60 * 60; ++i) {
                auto before = Clock::now();
                rt.frame(msBetween(start, before));
                auto after = Clock::now();
                longest = std::max(longest, msBetween(before, after));
                ++frames;
                std::this_thread::sleep_until(before + std::chrono::microseconds(16667));
            }
            fetchMs += msBetween(start, Clock::now());
            taken += gc.getAppConfig().promotions.gotpromotion == "T";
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
}
BENCHMARK(BM_PromotionPictureHoldsTheEventThread)
    ->Args({164, 1})
    ->Args({4096, 1})
    ->Args({20000, 1})
    ->Args({40000, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
