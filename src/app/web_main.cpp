// The game in a browser page: the page's script (web_page.js) loads the fonts
// and, for a driver run, the script, then calls main with the same options as
// the desktop binary's. Without a script the game plays on the browser's
// animation frames and main returns at once, leaving the game to the page
// for as long as it is open; with one (?script=ADDRESS&seed=N) the driver
// runs it on the virtual clock and its lines go to the page's #driver-out.
// Sound goes through Web Audio once the page has been touched, on the times
// of the headless device (each play ends after its sound's length, measured
// by the native build), which a driver run uses alone. The documents folder is the
// browser's (IndexedDB, mounted by the page): after a frame that changed it,
// the page stores it again (a driver run keeps it in memory only).
// ?bench is the benchmark's hook (bench/web/), never the player's page.
#include <emscripten.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/app.h"
#include "app/cli.h"
#include "app/driver.h"
#include "app/heaviest_frame.h"
#include "engine/backends/headless/headless_audio.h"
#include "engine/backends/web/web_audio.h"
#include "engine/backends/web/web_host.h"
#include "engine/null_audio.h"

namespace {

struct Game {
    Game(uint32_t seed, const app::Options& opt, eng::web::WebHost::Clock clock)
        : rt(seed),
          files(opt.documentsDir, opt.resourceDir),
          host(rt, clock, opt.documentsDir),
          audio(audioFor(rt, opt, clock)),
          game(rt, files, *audio) {}
    // A driver run is headless: its plays only end on the virtual clock. The
    // benchmark's game is silent, as the native window's benchmark plays it.
    static std::unique_ptr<eng::Audio> audioFor(eng::Runtime& rt, const app::Options& opt,
                                                eng::web::WebHost::Clock clock) {
        if (clock == eng::web::WebHost::Clock::Stepped) return std::make_unique<eng::NullAudio>();
        if (opt.headless) return std::make_unique<eng::headless::HeadlessAudio>(rt);
        return std::make_unique<eng::web::WebAudio>(rt, opt.resourceDir);
    }
    eng::Runtime rt;
    eng::Files files;
    eng::web::WebHost host;
    std::unique_ptr<eng::Audio> audio;
    app::App game;
};

// What the page shows of the game for whoever looks in (the browser tests):
// the driver's `state`, kept in #game-state, and its `texts` (every visible
// text at its centre in content units), in #game-texts.
void publishState(eng::Runtime& rt, app::App& game) {
    std::string state = game.state().dump();
    std::string texts = app::visibleTexts(rt.stage()).dump();
    EM_ASM({
        var e = document.getElementById("game-state");
        if (e) e.textContent = UTF8ToString($0);
        var t = document.getElementById("game-texts");
        if (t) t.textContent = UTF8ToString($1);
    }, state.c_str(), texts.c_str());
}

// The benchmark's hook (?bench, bench/web/web_bench.mjs): the game on the
// stepped clock, which draws into the page's canvas, plays the heaviest frame
// (app/heaviest_frame.h) as the native window's benchmark does. The benchmark
// takes a round's steps through the page (FQPage.bench): the scenario played
// up to the swap, each frame of the burst run and drawn at an animation
// frame, the scenario played again up to the heaviest frame, and that frame
// drawn again at each animation frame. Each frame is timed here: the game's
// frame, the drawing (the walk, the canvas and its WebGL calls), and the wait
// for the drawing to be done (a one-pixel read of the drawing buffer, which
// returns once the GPU process has run every call before it).
struct Bench {
    explicit Bench(Game& game) : g(game), driver(game.host, game.game) {}
    Game& g;
    app::Driver driver;
    app::HeaviestFrame frame;
    uint32_t seed = 7;
    std::string error;
    // By frame: its start, the game's frame, the drawing, the wait, calls.
    std::vector<double> start, update, draw, sync;
    std::vector<int> calls;
    std::string particles, level;
};
Bench* gBench = nullptr;

}  // namespace

// Plays the scenario up to the swap; the frames after it are the burst. Called
// through the page's asynchronous ccall: the game's probe of the network may
// have the frames wait (sleep) meanwhile.
extern "C" EMSCRIPTEN_KEEPALIVE int fq_web_bench_setup() {
    Bench& b = *gBench;
    std::istringstream in("seed " + std::to_string(b.seed) + "\n");
    std::ostringstream out, err;
    b.driver.run(in, out, err);
    b.error = b.frame.play(b.g.game, b.driver);
    b.start.clear();
    b.update.clear();
    b.draw.clear();
    b.sync.clear();
    b.calls.clear();
    return b.error.empty() ? 1 : 0;
}

// Runs `frames` frames of the game, not drawn, and keeps what is in flight.
extern "C" EMSCRIPTEN_KEEPALIVE void fq_web_bench_advance(int frames) {
    Bench& b = *gBench;
    for (int i = 0; i < frames; ++i) b.g.host.step();
    b.particles = app::particlesInFlight(b.g.game);
    nlohmann::ordered_json state = b.g.game.state();
    b.level = state.contains("level") ? state["level"].dump() : "null";
}

// One timed frame, at an animation frame: the game's frame when `played`,
// then the drawing and the wait for it to be done.
extern "C" EMSCRIPTEN_KEEPALIVE void fq_web_bench_frame(int played) {
    Bench& b = *gBench;
    double t0 = emscripten_get_now();
    if (played) b.g.host.step();
    double t1 = emscripten_get_now();
    b.g.host.draw();
    double t2 = emscripten_get_now();
    EM_ASM({ FQPage.finishDrawing(); });
    double t3 = emscripten_get_now();
    b.start.push_back(t0);
    b.update.push_back(t1 - t0);
    b.draw.push_back(t2 - t1);
    b.sync.push_back(t3 - t2);
    b.calls.push_back(b.g.host.lastDrawCalls());
}

// The frames timed since the last setup, as JSON (times in ms).
extern "C" EMSCRIPTEN_KEEPALIVE const char* fq_web_bench_report() {
    Bench& b = *gBench;
    nlohmann::ordered_json j;
    j["error"] = b.error;
    j["start"] = b.start;
    j["update"] = b.update;
    j["draw"] = b.draw;
    j["sync"] = b.sync;
    j["calls"] = b.calls;
    j["particles"] = b.particles;
    j["level"] = nlohmann::ordered_json::parse(b.level.empty() ? "null" : b.level);
    static std::string kept;
    kept = j.dump();
    return kept.c_str();
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The benchmark's hook, the page's alone: the desktop has no such option.
    bool bench = !args.empty() && args.front() == "--bench";
    if (bench) args.erase(args.begin());
    app::Options opt;
    std::string error;
    if (!app::parseCommandLine(args, opt, error)) {
        std::cerr << "fizzlum-quirk: " << error << "\n";
        return 2;
    }
    if (opt.documentsDir.empty()) opt.documentsDir = "/documents";
    if (opt.resourceDir.empty()) opt.resourceDir = "/res";
    if (!eng::Files::makeDirectories(opt.documentsDir)) {
        std::cerr << "fizzlum-quirk: cannot create the documents folder " << opt.documentsDir << "\n";
        return 2;
    }
    std::unique_ptr<std::istream> script;
    if (!opt.scriptPath.empty()) {
        auto file = std::make_unique<std::ifstream>(opt.scriptPath);
        if (!*file) {
            std::cerr << "fizzlum-quirk: cannot read the script " << opt.scriptPath << "\n";
            return 2;
        }
        script = std::move(file);
    }
    uint32_t seed = opt.seed ? *opt.seed : static_cast<uint32_t>(emscripten_get_now() * 1000.0);
    using Clock = eng::web::WebHost::Clock;
    auto g = std::make_unique<Game>(seed, opt, bench ? Clock::Stepped : script ? Clock::Virtual : Clock::Real);
    // The page a player plays is on the maker's network; a driver run and
    // the benchmark have only the addresses their settings name.
    if (!opt.headless && !bench) g->game.gameconfig().useBuildAddresses();
    auto unknown = g->game.gameconfig().applySettings(opt.settings);
    if (!unknown.empty()) {
        std::cerr << "fizzlum-quirk: unknown setting " << unknown.front() << "\n";
        return 2;
    }
    std::string levelError;
    if (!g->game.loadLevels(levelError)) {
        std::cerr << "fizzlum-quirk: " << levelError << "\n";
        return 2;
    }
    g->game.gameconfig().setOperatingSystem("Web");
    g->game.start();
    if (bench) {
        // Kept for the page's rounds, for as long as it is open.
        Game* kept = g.release();
        gBench = new Bench(*kept);
        gBench->seed = seed;
        EM_ASM({ document.body.dataset.bench = "ready"; });
        return 0;
    }
    if (script) {
        app::Driver driver(g->host, g->game);
        int status = driver.run(*script, std::cout, std::cerr);
        std::cout.flush();
        // The page learns the end here: a run that waited for the network
        // slept, and its main returned to the page at the first sleep.
        EM_ASM({ document.body.dataset.driverStatus = String($0); }, status);
        return status;
    }
    // The page keeps the game from here: nothing returns to end it.
    Game* kept = g.release();
    kept->host.afterFrame = [kept, frames = 0, stored = eng::Files::documentsGeneration()]() mutable {
        if (++frames % 30 == 1) publishState(kept->rt, kept->game);
        // Every write is whole by the end of a frame (written aside, then
        // renamed), so what the page stores is never half a save.
        if (eng::Files::documentsGeneration() != stored) {
            stored = eng::Files::documentsGeneration();
            EM_ASM({ FQPage.persist(); });
        }
    };
    kept->host.onQuit = [kept] {
        publishState(kept->rt, kept->game);
        EM_ASM({ document.body.dataset.quit = "1"; });
    };
    kept->host.run();
    return 0;
}
