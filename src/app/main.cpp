// fizzlum-quirk: reads the command line, picks the window or the headless
// host, wires the game and runs it (or the scenario script).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/app.h"
#include "app/cli.h"
#include "app/driver.h"
#include "engine/backends/headless/headless_audio.h"
#include "engine/backends/headless/headless_host.h"
#include "engine/backends/sdl/sdl_audio.h"
#include "engine/backends/sdl/window_host.h"
#include "engine/null_audio.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::Options opt;
    std::string error;
    if (!app::parseCommandLine(args, opt, error)) {
        std::cerr << "fizzlum-quirk: " << error << "\n" << app::usage();
        return 2;
    }
    if (opt.help) {
        std::cout << app::usage();
        return 0;
    }
    // Only folders left out on the command line get defaults. The documents folder is made when it
    // is missing, while a resource folder given by hand must already exist.
    if (opt.documentsDir.empty()) opt.documentsDir = app::defaultDocumentsDir();
    if (opt.resourceDir.empty()) {
        std::vector<std::string> looked;
        opt.resourceDir = app::defaultResourceDir(argv[0], &looked);
        if (opt.resourceDir.empty()) {
            std::cerr << "fizzlum-quirk: cannot find the game's resources; looked in:\n";
            for (const auto& p : looked) std::cerr << "  " << p << "\n";
            std::cerr << "(reinstall the game, or give the folder with --resources DIR)\n";
            return 2;
        }
    } else if (!std::filesystem::is_directory(opt.resourceDir)) {
        std::cerr << "fizzlum-quirk: the resource folder " << opt.resourceDir << " does not exist\n";
        return 2;
    }
    if (!eng::Files::makeDirectories(opt.documentsDir)) {
        std::cerr << "fizzlum-quirk: cannot create the documents folder " << opt.documentsDir << "\n";
        return 2;
    }

    // Declared out here because `script` may point at it and is read only when the driver runs,
    // near the end. A null `script` means that the game is played rather than driven.
    std::ifstream scriptFile;
    std::istream* script = nullptr;
    if (!opt.scriptPath.empty()) {
        if (opt.scriptPath == "-") {
            script = &std::cin;
        } else {
            scriptFile.open(opt.scriptPath);
            if (!scriptFile) {
                std::cerr << "fizzlum-quirk: cannot read the script " << opt.scriptPath << "\n";
                return 2;
            }
            script = &scriptFile;
        }
    }

    // A given seed is used as it is, so a run can be repeated with the same one; otherwise the
    // clock's tick count is cut to its low 32 bits.
    uint32_t seed = opt.seed ? *opt.seed
                             : static_cast<uint32_t>(
                                   std::chrono::steady_clock::now().time_since_epoch().count());
    eng::Runtime rt(seed);
    eng::Files files(opt.documentsDir, opt.resourceDir);
    TTF_Init();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

    // The status lives outside the block so that it outlasts the objects inside. They are
    // destroyed at its closing brace, in reverse order: the game, then the audio, then the host,
    // all before the SDL libraries shut down.
    int status = 0;
    {
        std::unique_ptr<eng::Host> host;
        if (opt.headless) {
            host = std::make_unique<eng::headless::HeadlessHost>(rt, opt.resourceDir, opt.documentsDir);
        } else {
            std::vector<std::string> themes;
            std::string icon = app::findIcon(opt.resourceDir, app::executableDir(argv[0]), &themes);
            // Kept as a WindowHost until its own checks are done, since it is moved into the plain
            // Host pointer afterwards.
            auto window =
                std::make_unique<eng::sdl::WindowHost>(rt, opt.resourceDir, opt.documentsDir, "Fizzlum Quirk", icon);
            // A window that cannot open ends with status 1, apart from the 2 used for bad options,
            // folders, scripts and levels.
            if (!window->ok()) {
                std::cerr << "fizzlum-quirk: " << window->error() << "\n"
                          << "(run with --headless where there is no display)\n";
                return 1;
            }
            // The game plays on without an icon of its own.
            if (icon.empty()) {
                std::cerr << "fizzlum-quirk: no window icon: none in";
                for (const auto& t : themes) std::cerr << " " << t;
                std::cerr << "\n";
            } else if (!window->iconError().empty()) {
                std::cerr << "fizzlum-quirk: no window icon: " << window->iconError() << "\n";
            }
            host = std::move(window);
        }
        std::unique_ptr<eng::Audio> audio;
        if (opt.headless) {
            // Plays on the virtual clock: no audio device is opened.
            audio = std::make_unique<eng::headless::HeadlessAudio>(rt);
        } else {
            // Without a working mixer the game gets a NullAudio, so `*audio` below has an object
            // to refer to in every case, and play goes on with a message.
            auto mixer = std::make_unique<eng::sdl::SdlAudio>(rt);
            if (mixer->ok()) {
                audio = std::move(mixer);
            } else {
                std::cerr << "fizzlum-quirk: no sound: " << mixer->error() << "\n";
                audio = std::make_unique<eng::NullAudio>();
            }
        }
        app::App game(rt, files, *audio);
        // The window is the player's game, on the maker's network; a headless
        // run has only the addresses its settings name.
        if (!opt.headless) game.gameconfig().useBuildAddresses();
        // Applied after the build's addresses, so that the command line's settings come last. They
        // also come before the levels load and the game starts. Only the first unknown name is
        // reported.
        auto unknown = game.gameconfig().applySettings(opt.settings);
        if (!unknown.empty()) {
            std::cerr << "fizzlum-quirk: unknown setting " << unknown.front() << "\n";
            return 2;
        }
        std::string levelError;
        if (!game.loadLevels(levelError)) {
            std::cerr << "fizzlum-quirk: " << levelError << "\n";
            return 2;
        }
        // Set before start(), so that the name is in the config from the game's first step.
        game.gameconfig().setOperatingSystem(SDL_GetPlatform());
        game.start();
        // The script alone decides who drives: with one, the driver steers either kind of host;
        // without one, the host runs its own loop, headless or not.
        if (script) {
            app::Driver driver(*host, game);
            status = driver.run(*script, std::cout, std::cerr);
        } else {
            host->run();
        }
        // Pushes out the driver's lines before the game and its host are torn down.
        std::cout.flush();
    }
    // Shut down in the reverse of the order they were set up, with SDL itself last.
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    return status;
}
