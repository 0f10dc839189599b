/*
 * Builds the game's screens, windows and services, joins them through callbacks, and gives the
 * driver a snapshot of the state. A choice made on a screen or in a window comes back to a method
 * here, which has the navigator switch screens or open a window over the current one. The end of a
 * level goes through `showEnd`, which can hold a dialog back in `pendingEnd_` until the options
 * menu closes. `loadLevels` reads the level table, and `start` sets up the ads and then shows the
 * splash.
 */
#include "app/app.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "shell/jsonfile.h"

namespace app {

namespace {

// The alert in the game's lettering and colours: a dark see-through panel
// with a white edge and a yellow title, as the game's own panels.
eng::AlertStyle alertStyle(const std::vector<std::string>& fonts) {
    eng::AlertStyle st;
    // The list is indexed unchecked: two names are needed here, and `start` reads a third.
    st.titleFont = fonts[0];
    st.messageFont = st.buttonFont = fonts[1];
    st.titleSize = 22;
    st.messageSize = 15;
    st.buttonSize = 16;
    st.panel = {0, 0, 0, 0.8f};
    st.outline = {1, 1, 1, 1};
    st.title = {1, 1, 0, 1};
    st.message = {1, 1, 1, 1};
    st.button = {0.44f, 0, 0, 0.85f};
    st.buttonText = {1, 1, 1, 1};
    return st;
}

}  // namespace

// C++ builds members in the order the class declares them, whatever the order here. `gameconfig_`
// has to be declared before `navigator_`, whose argument already calls a method on it.
App::App(eng::Runtime& rt, eng::Files& files, eng::Audio& audio)
    : rt_(rt),
      files_(files),
      audio_(audio),
      alerts_(rt),
      gameconfig_(&files, &rt),
      kit_(rt),
      promotions_(rt, gameconfig_, &files),
      keysound_(rt, audio, gameconfig_, files.resourceDir()),
      navigator_(rt, gameconfig_.getAppConfig()),
      effects_(rt) {
    alerts_.setStyle(alertStyle(gameconfig_.getfont()));
    gameconfig_.setAlerts(&alerts_);
    gameconfig_.onSwitchesLoaded = [this] { keysound_.checksound(); };
    base_ = std::make_shared<eng::Group>();
    rt_.stage().insert(0, base_);
    // Particles fly above the screens.
    particles_ = std::make_unique<game::Particles>(rt_, keysound_, rt_.stage().newGroup());

    // The order counts from here on: the particles exist before the screens that are given them,
    // and the main screen exists before the splash, which takes its logo.
    mainscreen_ = std::make_unique<game::MainScreen>(rt_, gameconfig_, kit_, keysound_, *particles_, promotions_);
    splash_ = std::make_unique<game::Splash>(rt_, gameconfig_, kit_, keysound_, effects_, base_, mainscreen_->logo());
    choosemain_ = std::make_unique<game::ChooseMain>(rt_, gameconfig_, keysound_, *particles_, effects_, promotions_);
    levelchoose_ = std::make_unique<game::LevelChoose>(rt_, gameconfig_, kit_, keysound_, promotions_);
    level_ = std::make_unique<game::Level>(rt_, gameconfig_, kit_, keysound_, levels_);
    level_->setParticles(particles_.get());
    level_->setPromotions(&promotions_);
    leveloptions_ = std::make_unique<game::LevelOptions>(rt_, gameconfig_, kit_, keysound_, promotions_);
    for (eng::Screen* s : std::initializer_list<eng::Screen*>{mainscreen_.get(), splash_.get(), choosemain_.get(),
                                                              levelchoose_.get(), level_.get()})
        navigator_.adopt(*s);
    gameover_ = std::make_unique<game::EndDialog>(rt_, gameconfig_, kit_, keysound_, promotions_,
                                                    game::EndDialog::Kind::GameOver);
    completed_ = std::make_unique<game::EndDialog>(rt_, gameconfig_, kit_, keysound_, promotions_,
                                                      game::EndDialog::Kind::Completed);
    about_ = std::make_unique<game::About>(rt_, gameconfig_, kit_, keysound_, promotions_);
    howto_ = std::make_unique<game::HowTo>(rt_, gameconfig_, kit_, keysound_, *particles_);
    exitdialog_ = std::make_unique<game::ExitDialog>(rt_, gameconfig_, kit_, keysound_);
    for (eng::Screen* w : std::initializer_list<eng::Screen*>{leveloptions_.get(), gameover_.get(), completed_.get()})
        navigator_.adoptModal(*w);
    // The main screen's windows hold its controls still while they are open.
    navigator_.adoptModal(*about_, ModalLock::Panel);
    navigator_.adoptModal(*howto_, ModalLock::Panel);
    navigator_.adoptModal(*exitdialog_, ModalLock::ExitBox);

    // The ads: the front, its client on a layer above every screen, and the
    // places that get an ad ready or show one.
    adLayer_ = rt_.stage().newGroup();
    adClient_ = std::make_unique<eng::SimulatedAds>(rt_, adLayer_);
    // The front keeps the bare pointer, so the client is made first and has to live as long as the
    // front uses it.
    xad_ = std::make_unique<game::Xad>(rt_, gameconfig_, adClient_.get());
    xad_->onCover = [this](bool covering) { level_->setCovered(covering); };
    mainscreen_->setAds(xad_.get());
    levelchoose_->setAds(xad_.get());
    level_->setAds(xad_.get());
    gameover_->setAds(xad_.get());
    completed_->setAds(xad_.get());

    // The ways between the screens.
    splash_->onDone = [this] { showMain(); };
    mainscreen_->onPlay = [this] { showModes(); };
    choosemain_->onMode = [this](game::Mode mode) { showLevels(mode); };
    choosemain_->onHome = [this] { showMain(); };
    // The level screen hands over a `Mode`, while `startLevel` takes the mode's text code, as the
    // dialogs and the options menu pass it.
    levelchoose_->onLevel = [this](game::Mode mode, int level) { startLevel(game::modeCode(mode), level); };
    levelchoose_->onHome = [this] { showMain(); };
    levelchoose_->onBack = [this] { showModes(); };

    // The main screen's windows: each closes itself and then leaves the stack.
    mainscreen_->onAbout = [this] { navigator_.openModal(*about_, [this] { about_->display(); }); };
    mainscreen_->onHowto = [this] { navigator_.openModal(*howto_, [this] { howto_->show(); }); };
    mainscreen_->onExit = [this] { navigator_.openModal(*exitdialog_, [this] { exitdialog_->show(); }); };
    mainscreen_->onExitClose = [this] { exitdialog_->out(); };
    about_->onClosed = [this] { navigator_.closeModal(*about_); };
    howto_->onClosed = [this] { navigator_.closeModal(*howto_); };
    exitdialog_->onClosed = [this] { navigator_.closeModal(*exitdialog_); };
    // Every store is written at each change, so the game can end at once.
    exitdialog_->onQuit = [this] { rt_.requestQuit(); };

    // The options menu over a level in play.
    level_->onOptions = [this](const eng::Ref<eng::Group>& button) {
        // The button is captured by value, so the opener does not depend on the callback's
        // parameter still being there when it runs.
        navigator_.openModal(*leveloptions_, [this, button] { leveloptions_->show(*level_, button); });
    };
    leveloptions_->onClosed = [this] {
        // The menu has to leave the stack first: `showEnd` looks whether it is open and would
        // otherwise put the same dialog back to wait.
        navigator_.closeModal(*leveloptions_);
        // The exchange empties `pendingEnd_` before the dialog opens, so it is shown once. For
        // example, a loss reported with the menu open parks `gameover_`; closing the menu then
        // takes it out and opens it.
        if (auto* end = std::exchange(pendingEnd_, nullptr)) showEnd(*end);
    };
    leveloptions_->onHome = [this] { showMain(); };
    leveloptions_->onModes = [this] { showModes(); };
    leveloptions_->onRestart = [this](const std::string& mode, int level) { restartLevel(mode, level); };

    // The end of a level: the game-over dialog or the celebration and the
    // level-completed dialog, over the level.
    level_->onLost = [this] { showEnd(*gameover_); };
    level_->onWon = [this] { showEnd(*completed_); };
    for (game::EndDialog* d : {gameover_.get(), completed_.get()}) {
        d->onHome = [this] { showMain(); };
        d->onModes = [this] { showModes(); };
        d->onRestart = [this](const std::string& mode, int level) { restartLevel(mode, level); };
        // Goes straight to `startLevel`, without the case `restartLevel` has for a level that has
        // no number.
        d->onNext = [this](const std::string& mode, int level) { startLevel(mode, level); };
    }
}

void App::showEnd(game::EndDialog& dialog) {
    // An end dialog does not open over the options menu. Only one can wait, and a later end
    // replaces an earlier one.
    if (navigator_.isOpen(*leveloptions_)) {
        pendingEnd_ = &dialog;
        return;
    }
    // Capturing by reference works even if the opener runs after this call, because the dialogs
    // belong to `gameover_` and `completed_` and not to the caller.
    navigator_.openModal(dialog, [this, &dialog] { dialog.show(*level_); });
}

void App::restartLevel(const std::string& mode, int levelNumber) {
    // Positive numbers stand for levels that can be started again by number. Zero or less means
    // there is none, so the definition of the level in play is used instead.
    if (levelNumber > 0) {
        startLevel(mode, levelNumber);
        return;
    }
    pendingEnd_ = nullptr;
    // This is a copy, taken before the switch, so the opener does not read from the active level
    // while `jumpstart` replaces it. The null pointer below means that no drawn cells are passed
    // along.
    game::LevelDefinition def = level_->activeLevel().def;
    navigator_.show(*level_, [this, mode, def] { level_->jumpstart(mode, def, nullptr, 0); });
}

// Every switch of screens drops a dialog still waiting for the options menu
// to close: the level it belonged to is gone.
void App::showMain() {
    pendingEnd_ = nullptr;
    navigator_.show(*mainscreen_, [this] { mainscreen_->show(); });
}


void App::showModes() {
    pendingEnd_ = nullptr;
    navigator_.show(*choosemain_, [this] { choosemain_->show(); });
}

void App::showLevels(game::Mode mode) {
    navigator_.show(*levelchoose_, [this, mode] { levelchoose_->show(mode, 1, "right"); });
}

bool App::loadLevels(std::string& error) {
    auto read = game::readJsonFile<nlohmann::json>(files_, eng::Folder::Resources, "leveldefs.json",
                                                   game::kLevelTableCaps);
    // Tested ahead of the general failure so that the message can name the folder that was
    // searched.
    if (read.problem == game::JsonProblem::Missing) {
        error = "the level table leveldefs.json is missing from " + files_.resourceDir();
        return false;
    }
    if (!read.ok()) {
        error = "the level table leveldefs.json cannot be used: " + read.error;
        return false;
    }
    if (!levels_.loadTable(read.value, error)) {
        // `error` is read and written here: `loadTable` has left the cause in it, and the file's
        // name is put in front.
        error = "the level table leveldefs.json is broken: " + error;
        return false;
    }
    // Reached only with a table that loaded, so a failure leaves the configuration's level count
    // as it was.
    gameconfig_.setLevelCount(levels_.count());
    return true;
}

void App::start() {
    // The ad network first of all, on the timing the settings give the
    // desktop's simulated network.
    const game::AppConfig& cfg = gameconfig_.getAppConfig();
    // A copy is changed and handed back through `configure`, so settings not touched here keep
    // their values.
    eng::SimulatedAdSettings sim = adClient_->settings();
    sim.initMs = cfg.adsim.initms;
    sim.loadMs = cfg.adsim.loadms;
    sim.failing.clear();
    // Splits a comma-separated list, skipping empty pieces and trimming no spaces. In
    // "banner,,appOpen" the commas are at 6 and 7: "banner" goes in, the empty piece at 7 is
    // passed over, and "appOpen" runs from 8 to the end at 15. `from` is then 16 and the loop
    // ends. An empty list makes one pass and adds nothing.
    for (size_t from = 0; from <= cfg.adsim.fail.size();) {
        // With no comma left, `find` gives `npos`, the largest value, and the minimum turns it
        // into the end of the text.
        size_t comma = std::min(cfg.adsim.fail.find(',', from), cfg.adsim.fail.size());
        if (comma > from) sim.failing.insert(cfg.adsim.fail.substr(from, comma - from));
        from = comma + 1;
    }
    const auto fonts = gameconfig_.getfont();
    sim.font = fonts[0];
    sim.smallFont = fonts[2];
    // Has to come before `init` below, which starts the client through its adapter, so that the
    // start already runs on these delays.
    adClient_->configure(sim);
    xad_->init();
    // What a save killed half-way (the game closed by the system, a crash)
    // left behind in the documents folder goes before anything is read.
    files_.removeLeftoverTemporaries();
    navigator_.show(*splash_, [this] { splash_->show(); });
}

void App::startLevel(const std::string& mode, int levelNumber) {
    pendingEnd_ = nullptr;
    // None of the callbacks set up above starts a level from the main screen, so this serves a
    // caller that starts one directly.
    if (navigator_.current() == mainscreen_.get()) mainscreen_->putAway();
    // Captures the parameters by reference, which relies on `show` running the opener before it
    // returns.
    navigator_.show(*level_, [&] { level_->jumpstart(mode, levelNumber); });
}

void App::startDrawn(const std::string& mode, const game::DrawnBoard& board, int levelNumber) {
    pendingEnd_ = nullptr;
    if (navigator_.current() == mainscreen_.get()) mainscreen_->putAway();
    // Here too the opener has to run within the call: `board` belongs to the caller, and both its
    // definition and its cells are read through the reference.
    navigator_.show(*level_, [&] { level_->jumpstart(mode, board.def, &board.cells, levelNumber); });
}

nlohmann::ordered_json App::state() const {
    nlohmann::ordered_json s;
    // The small addition keeps rounding error from losing a millisecond: 1499.9999999 is reported
    // as 1500, while 1499.5 still gives 1499.
    s["time"] = static_cast<int64_t>(std::floor(rt_.now() + 1e-6));
    const game::Level& lv = *level_;
    // The cast is there because the getter is not const; the status is only read below, which
    // keeps this method's promise to change nothing.
    auto& st = const_cast<game::Level&>(lv).getlevelstatus();
    game::LevelReadout view = lv.readout();
    // Both conditions are needed: the level screen can be current before play has begun, and its
    // status would not describe a running level.
    bool inLevel = navigator_.current() == level_.get() && view.playing;
    // The screens and panels the driver knows by name.
    static const std::set<std::string> kScreens = {"splash", "mainscreen", "choosemain", "levelchoose", "level"};
    static const std::set<std::string> kPanels = {"about",        "howto",    "exitdialog", "leveloptions",
                                                  "objectives",   "gameover", "completed"};
    const eng::Screen* shown = navigator_.current();
    // When this fails, "screen" and "panel" are left out altogether rather than written empty, so
    // a reader has to allow for their absence.
    if (shown && kScreens.count(shown->name()) && (shown != level_.get() || view.playing)) {
        s["screen"] = shown->name();
        // The objectives panel is the fallback. Any known window in the navigator's list takes its
        // place, and with several open the last one listed is reported.
        std::string panel = inLevel && view.objectivesOpen ? "objectives" : "";
        for (const eng::Screen* w : navigator_.modals())
            if (kPanels.count(w->name())) panel = w->name();
        s["panel"] = panel;
    }
    // The key exists only while an alert is open.
    if (auto open = alerts_.current())
        s["alert"] = {{"title", open->title}, {"message", open->message}, {"buttons", open->buttons}};
    const game::AppConfig& cfg = gameconfig_.getAppConfig();
    s["promotion"] = {{"gotpromotion", game::flagText(cfg.promotions.gotpromotion)},
                      {"initiating", game::flagText(cfg.promotions.initiating)},
                      {"promotionerror", game::flagText(cfg.promotions.promotionerror)}};
    const game::AdKeys& ads = cfg.adkeys;
    s["ads"] = {{"state", ads.state},
                {"banner", ads.banner_state},
                {"interstitial", ads.interstitial_state},
                {"rewardedVideo", ads.rewardedVideo_state},
                {"rewardedInterstitial", ads.rewardedInterstitial_state},
                {"appOpen", ads.appOpen_state}};
    // The player's stored settings first, as settings.json holds them.
    nlohmann::ordered_json config = nlohmann::ordered_json::object();
    // An ordered object keeps keys as they were added, so the stored settings have to be written
    // before the four values below.
    game::writeStored(gameconfig_.settingsTable(), cfg, config);
    config["levelstarts"] = cfg.levelstarts;
    config["numchannels"] = cfg.numchannels;
    config["modaled"] = cfg.modaled;
    config["modaledwindow"] = cfg.modaledwindow;
    s["config"] = std::move(config);
    if (inLevel) {
        const game::LevelGoals& goals = lv.goals();
        nlohmann::ordered_json l;
        l["levelmode"] = st.levelmode;
        l["levelid"] = st.levelid;
        l["status"] = game::phaseName(st.phase);
        l["swapping"] = st.swapping;
        l["cascading"] = st.cascading;
        l["cascadecount"] = st.cascadecount;
        l["cascadedone"] = st.cascadedone;
        l["cascaders"] = lv.cascaders();
        l["score"] = goals.score();
        l["scorebuffer"] = goals.scoreTotal();
        // Several keys differ from the names the goals use: "ingdone" is the popcorn collected,
        // and "jellynumber" and "jellycount" are the pulp in total and the pulp cleared.
        l["ingdone"] = goals.popcornCollected();
        l["jellynumber"] = goals.pulpTotal();
        l["jellycount"] = goals.pulpCleared();
        l["netcount"] = goals.nets();
        l["netnumber"] = goals.netsTotal();
        l["hasmovesleft"] = goals.hasMoveLimit();
        l["hastimer"] = goals.hasTimeLimit();
        l["hasscorecap"] = goals.hasScoreCap();
        l["movesleft"] = goals.movesLeft();
        // This is the number of seconds left, not a moment in time.
        l["expires"] = goals.secondsLeft();
        l["scorecap"] = goals.scoreCap();
        l["board"] = lv.boardRows();
        nlohmann::ordered_json hud = nlohmann::ordered_json::object();
        // Boxes are written in this fixed order, and one the readout does not hold gets no key.
        for (const char* box : {"score", "time", "moves", "target", "pulp", "popcorn", "net"})
            if (view.hud.count(box)) hud[box] = view.hud[box];
        l["hud"] = hud;
        s["level"] = l;
    }
    return s;
}

}  // namespace app
