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
#include <emscripten.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/app.h"
#include "app/cli.h"
#include "app/driver.h"
#include "engine/backends/headless/headless_audio.h"
#include "engine/backends/web/web_audio.h"
#include "engine/backends/web/web_host.h"

namespace {

struct Game {
    Game(uint32_t seed, const app::Options& opt, eng::web::WebHost::Clock clock)
        : rt(seed),
          files(opt.documentsDir, opt.resourceDir),
          host(rt, clock),
          audio(audioFor(rt, opt)),
          game(rt, files, *audio) {}
    // A driver run is headless: its plays only end on the virtual clock.
    static std::unique_ptr<eng::Audio> audioFor(eng::Runtime& rt, const app::Options& opt) {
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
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
    auto g = std::make_unique<Game>(seed, opt, script ? Clock::Virtual : Clock::Real);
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
