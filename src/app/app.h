// The game as the binary runs it: the modules wired onto one runtime. The
// scenario driver and main() reach the game only through this class.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/navigator.h"
#include "ads/xad.h"
#include "board/board_tokens.h"
#include "board/level.h"
#include "board/levels.h"
#include "flow/enddialog.h"
#include "engine/alert.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "effects/effects.h"
#include "effects/particles.h"
#include "engine/runtime.h"
#include "engine/sim_ads.h"
#include "promotions/promotions.h"
#include "shell/gameconfig.h"
#include "shell/modes.h"
#include "shell/uikit.h"
#include "screens/about.h"
#include "screens/choosemain.h"
#include "screens/exitdialog.h"
#include "screens/howto.h"
#include "screens/levelchoose.h"
#include "screens/leveloptions.h"
#include "screens/mainscreen.h"
#include "screens/splash.h"
#include "sound/keysound.h"

namespace app {

class App {
public:
    // The audio device is never missing: without sound it is a do-nothing one.
    App(eng::Runtime& rt, eng::Files& files, eng::Audio& audio);

    // Reads and checks the level table from the resource folder; false with
    // a message naming the level and field when it is broken.
    bool loadLevels(std::string& error);
    // Clears what killed saves left and runs the splash, which names the
    // sounds (each decoded at its first play) and, at its end, loads the
    // player's switches, starts the music and shows the main screen.
    void start();
    // Whether the splash still runs (the main screen is not shown yet).
    bool splashRunning() const { return navigator_.current() == splash_.get(); }
    nlohmann::ordered_json state() const;

    // Starts a level as the level selection would.
    void startLevel(const std::string& mode, int levelNumber);
    // Starts a level built from a drawn board.
    // Starts a level built from a drawn board; it counts as level
    // `levelNumber` of the table (0: none, and a win records nothing).
    void startDrawn(const std::string& mode, const game::DrawnBoard& board, int levelNumber = 0);

    eng::Runtime& runtime() { return rt_; }
    eng::Files& files() { return files_; }
    eng::Audio& audio() { return audio_; }
    game::GameConfig& gameconfig() { return gameconfig_; }
    game::Promotions& promotions() { return promotions_; }
    game::Xad& xad() { return *xad_; }
    // The ad network's client: on the desktop, the simulated one.
    eng::SimulatedAds& adClient() { return *adClient_; }
    game::KeySound& keysound() { return keysound_; }
    game::Levels& levels() { return levels_; }
    game::Level& level() { return *level_; }
    game::Particles& particles() { return *particles_; }
    Navigator& navigator() { return navigator_; }
    game::MainScreen& mainscreen() { return *mainscreen_; }
    eng::Alerts& alerts() { return alerts_; }

private:
    void showMain();
    void showModes();
    void showLevels(game::Mode mode);
    // Starts the level again afresh: a level of the table by its number, a
    // drawn board (number 0) from its lists.
    void restartLevel(const std::string& mode, int levelNumber);
    void showEnd(game::EndDialog& dialog);

    // Members go in reverse order: the screens first, then what they use.
    eng::Runtime& rt_;
    eng::Files& files_;
    eng::Audio& audio_;
    // Drawn above the navigator's layers and whatever is added later; it
    // outlives gameconfig, which shows alerts through it.
    eng::Alerts alerts_;
    game::GameConfig gameconfig_;
    game::UiKit kit_;
    game::Promotions promotions_;
    game::KeySound keysound_;
    game::Levels levels_;
    Navigator navigator_;
    game::Effects effects_;
    // Under everything for the whole run: the preloaded board images and the
    // backdrop, which also covers the letterbox bars.
    eng::Ref<eng::Group> base_;
    std::unique_ptr<game::Particles> particles_;
    // Above the screens, below the alerts; the front goes before its client.
    eng::Ref<eng::Group> adLayer_;
    std::unique_ptr<eng::SimulatedAds> adClient_;
    std::unique_ptr<game::Xad> xad_;
    std::unique_ptr<game::MainScreen> mainscreen_;
    std::unique_ptr<game::Splash> splash_;
    std::unique_ptr<game::ChooseMain> choosemain_;
    std::unique_ptr<game::LevelChoose> levelchoose_;
    std::unique_ptr<game::Level> level_;
    std::unique_ptr<game::LevelOptions> leveloptions_;
    std::unique_ptr<game::EndDialog> gameover_, completed_;
    std::unique_ptr<game::About> about_;
    std::unique_ptr<game::HowTo> howto_;
    std::unique_ptr<game::ExitDialog> exitdialog_;
    // A level that ended under the options menu shows its dialog when the
    // menu closes.
    game::EndDialog* pendingEnd_ = nullptr;
};

}  // namespace app
