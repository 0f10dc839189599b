// Particles: frames of the snowfall with every fragment family bursting on
// all three of its slots at once, again each second, as in a long cascade.
// Measured as the frame's update alone, and as the update plus a software
// drawing at scale 2 (the headless screenshot path).
#include <benchmark/benchmark.h>

#include "../tests/sound/fake_audio.h"
#include "effects/particles.h"
#include "engine/backends/headless/headless_host.h"

using namespace game;

namespace {

void burstEverything(Particles& particles, eng::Random& random) {
    for (int slot = 0; slot < 3; ++slot)
        for (const char* family : {"pop", "popa", "popb", "popc", "popd", "pope", "popf"})
            particles.spawnparticle(family, 10, static_cast<float>(random.range(20, 300)),
                                    static_cast<float>(random.range(80, 440)));
}

void runFrames(benchmark::State& state, bool draw) {
    eng::Runtime rt(9);
    FakeAudio audio;
    GameConfig gameconfig(nullptr, &rt);
    gameconfig.console = [](const std::string&) {};
    KeySound keysound(rt, audio, gameconfig, "/res");
    eng::headless::HeadlessHost host(rt, FQ_BENCH_RESOURCE_DIR, "");
    auto layer = rt.stage().newGroup();
    Particles particles(rt, keysound, layer);
    particles.letitsnow();
    host.advance(4000);  // snow at its full depth
    // One warm-up round fills the pool and decodes the images.
    burstEverything(particles, rt.random());
    for (int i = 0; i < 60; ++i) {
        host.step();
        if (draw) host.draw(2);
    }
    int frame = 0;
    double live = 0;
    for (auto _ : state) {
        if (frame++ % 60 == 0) burstEverything(particles, rt.random());
        host.step();
        if (draw) host.draw(2);
        live += particles.facility().liveCount();
    }
    state.counters["particles"] = live / static_cast<double>(frame);
    state.counters["pool"] = particles.facility().poolSize();
}

void BM_ParticlesFrameUpdate(benchmark::State& state) { runFrames(state, false); }
void BM_ParticlesFrameUpdateAndDrawScale2(benchmark::State& state) { runFrames(state, true); }
BENCHMARK(BM_ParticlesFrameUpdate)->Unit(benchmark::kMicrosecond)->Iterations(6000);
BENCHMARK(BM_ParticlesFrameUpdateAndDrawScale2)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
