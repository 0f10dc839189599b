// The board: a full scan of a settled 9 by 11 board and of a 30 by 30 one
// (how the cost grows with the board), and loading every sound the game has.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "../tests/sound/fake_audio.h"
#include "board/level.h"
#include "engine/backends/headless/headless_audio.h"

using namespace game;

namespace {

void BM_FullScan(benchmark::State& state) {
    int size = static_cast<int>(state.range(0));
    int cols = size == 9 ? 9 : size, rows = size == 9 ? 11 : size;
    eng::Runtime rt(3);
    FakeAudio audio;
    GameConfig gameconfig(nullptr, &rt);
    gameconfig.console = [](const std::string&) {};
    KeySound keysound(rt, audio, gameconfig, "/res");
    Levels levels;
    Level level(rt, gameconfig, keysound, levels);
    LevelDefinition def;
    def.id = "0";
    def.boardsize = {cols, rows};
    def.scorecap = 1000000;  // the level goes on: each scan is an ordinary settle
    level.jumpstart("3", def);
    for (auto _ : state) {
        // A settled board: the scan finds nothing and the turn settles.
        level.getlevelstatus().nocurrentmove = true;
        benchmark::DoNotOptimize(level.scanboard(false));
    }
    state.counters["cells"] = cols * rows;
}
BENCHMARK(BM_FullScan)->Arg(9)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_PreloadAllSounds(benchmark::State& state) {
    for (auto _ : state) {
        eng::Runtime rt(1);
        eng::headless::HeadlessAudio audio(rt);
        GameConfig gameconfig;
        KeySound keysound(rt, audio, gameconfig, FQ_BENCH_RESOURCE_DIR);
        keysound.preloadDefaults();
    }
}
BENCHMARK(BM_PreloadAllSounds)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
