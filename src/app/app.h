// The game as the binary runs it: the modules wired onto one runtime. The
// scenario driver and main() reach the game only through this class.
#pragma once

#include <nlohmann/json.hpp>

#include "app/launch_scene.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "engine/runtime.h"
#include "shell/gameconfig.h"

namespace app {

class App {
public:
    // The audio device is never missing: without sound it is a do-nothing one.
    App(eng::Runtime& rt, eng::Files& files, eng::Audio& audio);
    void start();
    nlohmann::ordered_json state() const;

    eng::Runtime& runtime() { return rt_; }
    eng::Files& files() { return files_; }
    eng::Audio& audio() { return audio_; }
    game::GameConfig& gameconfig() { return gameconfig_; }

private:
    eng::Runtime& rt_;
    eng::Files& files_;
    eng::Audio& audio_;
    game::GameConfig gameconfig_;
    LaunchScene launch_;
};

}  // namespace app
