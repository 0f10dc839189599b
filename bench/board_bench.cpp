// The board: a full scan of a settled 9 by 11 board and of a 30 by 30 one
// (how the cost grows with the board), and loading every sound the game has.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "../tests/sound/fake_audio.h"
#include "board/board_tokens.h"
#include "board/level.h"
#include "effects/particles.h"
#include "engine/backends/headless/headless_host.h"
#include "engine/backends/sdl/window_host.h"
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
    UiKit kit(rt);
    Level level(rt, gameconfig, kit, keysound, levels);
    LevelDefinition def;
    def.id = "0";
    def.boardsize = {cols, rows};
    def.scorecap = 1000000;  // the level goes on: each scan is an ordinary settle
    level.jumpstart("3", def);
    for (auto _ : state) {
        // A settled board: the scan finds nothing and the turn settles.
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

// The heaviest frame of play: two colour bombs swapped on a full 9 by 11
// board (every balloon flies into them and bursts), every particle family
// bursting on all its slots and the snow falling. The same scene is measured
// on the headless host (software drawing at content scale 2) and in the real
// window (accelerated renderer).
struct HeaviestScene {
    eng::Runtime& rt;
    eng::Host& host;
    FakeAudio audio;
    GameConfig gameconfig{nullptr, &rt};
    KeySound keysound{rt, audio, gameconfig, "/res"};
    Levels levels;
    UiKit kit{rt};
    Level level{rt, gameconfig, kit, keysound, levels};
    std::unique_ptr<Particles> particles;
    DrawnBoard board;

    HeaviestScene(eng::Runtime& runtime, eng::Host& h) : rt(runtime), host(h) {
        gameconfig.console = [](const std::string&) {};
        keysound.preloadDefaults();
        rt.stage().insert(0, std::make_shared<eng::Group>());
        static_cast<eng::Group*>(rt.stage().child(0))->newImage("bg2.jpg", 500, 710, 160, 240);
        particles = std::make_unique<Particles>(rt, keysound, rt.stage().newGroup());
        level.setParticles(particles.get());
        std::vector<std::string> rows;
        for (int r = 0; r < 11; ++r) {
            std::string line;
            for (int c = 0; c < 9; ++c) line += std::string(c ? " " : "") + "abcdef"[(c + 2 * r) % 6];
            rows.push_back(line);
        }
        rows[0][0] = 'Z';
        rows[0][2] = 'Z';
        std::string error;
        parseBoard(rows, board, error);
        board.def.scorecap = 100000000;
    }
    void touch(float x1, float y1, float x2, float y2) {
        rt.input().queueTouch(eng::TouchPhase::Began, 0, x1, y1);
        host.step();
        rt.input().queueTouch(eng::TouchPhase::Ended, 0, x2, y2);
        host.step();
    }
    // Starts the board, closes the objectives panel as a player would, lets
    // the snow build up, swaps the bombs and bursts every family.
    void setUp() {
        level.jumpstart("3", board.def, &board.cells);
        for (int i = 0; i < 300 && !level.boardLanded(); ++i) {
            host.advance(50);
            for (const auto& child : level.layer(Level::ObjectivesPanel)->children()) {
                if (child->kind() != eng::Kind::Image) continue;
                eng::Vec2 c = child->contentBounds().centre();
                touch(c.x, c.y, c.x, c.y);
                break;
            }
        }
        particles->letitsnow();
        host.advance(2000);
        eng::Vec2 p = level.pieceAt(11)->view->localToContent(0, 0);  // the top left bomb
        touch(p.x, p.y, p.x + 30, p.y);
        host.advance(150);  // the swap lands; every balloon flies in
        for (int slot = 0; slot < 3; ++slot)
            for (const char* family : {"pop", "popa", "popb", "popc", "popd", "pope", "popf"})
                particles->spawnparticle(family, 10, 40.0f + slot * 100, 240);
    }
};

// The scene restarts, untimed, once its second of bursts has passed.
void BM_HeaviestFrame(benchmark::State& state) {
    const bool draw = state.range(0) != 0;
    eng::Runtime rt(5);
    eng::headless::HeadlessHost host(rt, FQ_BENCH_RESOURCE_DIR, "");
    HeaviestScene scene(rt, host);
    scene.setUp();
    host.draw(2);
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 60 == 0) {
            state.PauseTiming();
            scene.setUp();
            state.ResumeTiming();
        }
        host.step();
        if (draw) host.draw(2);
    }
}
// Argument 0: the frame's update alone; 1: update and software drawing.
BENCHMARK(BM_HeaviestFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(180);

// In the real window (run under a display, e.g. xvfb-run; skipped without
// one). The window runs on its real clock, so the scene is set up once and
// the frames that follow the swap are measured: update, drawing and present.
void BM_HeaviestFrameWindow(benchmark::State& state) {
    eng::Runtime rt(5);
    eng::sdl::WindowHost host(rt, FQ_BENCH_RESOURCE_DIR, "", "benchmark");
    if (!host.ok()) {
        state.SkipWithError("no display for a window");
        return;
    }
    HeaviestScene scene(rt, host);
    scene.setUp();
    for (auto _ : state) host.step();
}
BENCHMARK(BM_HeaviestFrameWindow)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
