// One frame of a busy screen: 300 images, 50 texts and 100 running tweens,
// updated and drawn by the software renderer at content scale 2 (the path
// headless screenshots take).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/backends/headless/headless_host.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Writes a PNG with a filled disc of the given diameter on a transparent ground. A pixel is in
// when its squared distance from the middle is under size * size / 4, so at size 32 the pixel at x
// = 0, y = 16 (256 against 256) stays clear.
void writeBalloon(const fs::path& p, int size) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* px = static_cast<Uint32*>(s->pixels);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = x - size / 2.0f, dy = y - size / 2.0f;
            bool in = dx * dx + dy * dy < size * size / 4.0f;
            // pitch is a row's length in bytes, so the division gives it in pixels. SDL_MapRGBA
            // takes 8-bit channels, so in the larger pictures the shading wraps: x = 196 gives a
            // green of 256, stored as 0.
            px[y * s->pitch / 4 + x] = in ? SDL_MapRGBA(s->format, 230, 60 + x, 90 + y, 255) : 0;
        }
    IMG_SavePNG(s, p.c_str());
    SDL_FreeSurface(s);
}

void BM_BusyFrameSoftwareScale2(benchmark::State& state) {
    fs::path res = fs::temp_directory_path() / "fq-bench-res";
    fs::create_directories(res);
    writeBalloon(res / "balloon.png", 32);
    writeBalloon(res / "balloon@2x.png", 64);
    writeBalloon(res / "sky.png", 500);
    writeBalloon(res / "sky@2x.png", 1000);
    Runtime rt(1);
    headless::HeadlessHost host(rt, res.string(), "");
    rt.stage().newImage("sky.png", 500, 710, 160, 240);
    auto panel = rt.stage().newRect(160, 400, 300, 60, 8);
    panel->fill = Paint::linear({0.5f, 0.8f, 1, 1}, {0.9f, 0.95f, 1, 1}, GradientDirection::Down);
    std::vector<Ref<ImageObject>> images;
    for (int i = 0; i < 300; ++i) {
        auto img = rt.stage().newImage("balloon.png", 32, 32, 20.0f + (i % 15) * 20, 20.0f + (i / 15) * 22);
        img->rotation = static_cast<float>(i * 7 % 360);
        images.push_back(img);
    }
    const char* fonts[] = {"Rockwell", "Architects Daughter", "Gill Sans MT Condensed"};
    for (int i = 0; i < 50; ++i)
        rt.stage().newText("Score " + std::to_string(i * 1000), 40.0f + (i % 5) * 60, 30.0f + (i / 5) * 45,
                           fonts[i % 3], 14);
    // 100 tweens that keep running: each restarts itself when it ends.
    std::function<void(int)> bounce = [&](int i) {
        auto& img = images[static_cast<size_t>(i)];
        // The direction follows from where the image stands now: one starting at y = 20 goes to
        // 60, 100 and so on to 260, then swings between 220 and 260.
        float to = img->y > 240 ? img->y - 40 : img->y + 40;
        // Durations run from 400 to 697, which spreads the restarts over many frames. The callback
        // holds bounce by reference, so it may run only while this function's locals exist.
        rt.tweens().to(img, TweenTo{.y = to, .rotation = img->rotation + 90}, 400 + i * 3, [&bounce, i] { bounce(i); });
    };
    for (int i = 0; i < 100; ++i) bounce(i);
    host.draw(2);  // decode images and fonts before timing
    for (auto _ : state) {
        host.step();
        host.draw(2);
    }
    state.counters["tweens"] = static_cast<double>(rt.tweens().running());
    fs::remove_all(res);
}
BENCHMARK(BM_BusyFrameSoftwareScale2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
