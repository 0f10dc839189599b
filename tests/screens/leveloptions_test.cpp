// The options menu over a level in play: the countdown and the back key while
// it is open, the way back to play and the ways out of the level, the sound
// switches and their file, the web links, and a turn that settles under it.
#include "screens/leveloptions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "board/board_tokens.h"
#include "engine/alert.h"
#include "engine/files.h"
#include "engine/listeners.h"
#include "sound/fake_audio.h"
#include "support/fake_level.h"
#include "support/loopback.h"

using namespace game;
using namespace eng;
namespace fs = std::filesystem;

namespace {

// Has a move (cell 18 to the left lines up "c c c") and no run.
const std::vector<std::string> kBoard = {
    "a b d e a",
    "b d e a b",
    "c c a c d",
    "d e b a e",
    "e a d b a",
};

// The scratch tree holds an empty docs folder and a res folder with one settings.json. The process
// id in the name keeps test programs that run side by side apart, and clearing the root first
// removes what an earlier process with the same id may have left.
struct Folders {
    fs::path root = fs::temp_directory_path() / ("fq-leveloptions-" + std::to_string(::getpid()));
    Folders() {
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        fs::create_directories(root / "res");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the members declared after the folders are built.
        std::ofstream(root / "res" / "settings.json") << R"({"soundstate":"on","musicstate":"on","bannerstate":"on"})";
    }
    ~Folders() {
        // The overload with an error code does not throw, which matters in a destructor: a folder
        // that can't be removed must not end the test program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Members are built in the order written and destroyed in reverse, so the folders exist before
// files is given their paths, and options goes before the level and the services it was given.
// level and options wait for SetUp because Level takes the loaded level table.
struct LevelOptionsTest : ::testing::Test {
    Folders folders;
    Files files{(folders.root / "docs").string(), (folders.root / "res").string()};
    Runtime rt{17};
    FakeAudio audio;
    UiKit kit{rt};
    GameConfig gameconfig{&files, &rt};
    Promotions promotions{rt, gameconfig, &files};
    KeySound keysound{rt, audio, gameconfig, (folders.root / "res").string()};
    Alerts alerts{rt};
    Levels levels;
    std::unique_ptr<Level> level;
    std::unique_ptr<LevelOptions> options;
    Listeners keys{rt};
    // The callbacks write their names here as they run, so a test can check their order as well as
    // their number.
    std::vector<std::string> calls;
    int opened = 0;
    // The runtime gets its time as this count times the frame length, so rounding errors do not
    // add up from frame to frame.
    long frame = 0;

    // A failed ASSERT in here makes the test framework skip the test body, so the tests may use
    // level and options without checking them first.
    void SetUp() override {
        gameconfig.console = [](const std::string&) {};
        // Never the outside network: the probe goes to a closed loopback port.
        gameconfig.applySettings(
            {{"probe.host", "127.0.0.1"}, {"probe.port", std::to_string(testsupport::Loopback::closedPort())}});
        gameconfig.setAlerts(&alerts);
        keysound.preloadDefaults();
        // The docs folder is still empty at this point, so the three switches start from the "on"
        // values written to res.
        gameconfig.openSettings();
        // The shipped level table, for the levels started by number.
        std::ifstream table(FQ_TEST_SOURCE_DIR "/assets/leveldefs.json", std::ios::binary);
        std::stringstream text;
        text << table.rdbuf();
        std::string error;
        ASSERT_TRUE(levels.load(text.str(), error)) << error;
        level = std::make_unique<Level>(rt, gameconfig, kit, keysound, levels);
        options = std::make_unique<LevelOptions>(rt, gameconfig, kit, keysound, promotions);
        // Wired as the app wires them.
        level->onOptions = [this](const Ref<Group>& button) {
            // Counted before show runs, so the number tells how often the level asked for the
            // menu, whatever the menu does with the request.
            ++opened;
            options->show(*level, button);
        };
        level->onLost = [this] { calls.push_back("lost"); };
        options->onHome = [this] { calls.push_back("home"); };
        options->onModes = [this] { calls.push_back("modes"); };
        options->onClosed = [this] { calls.push_back("closed"); };
        // This handler records the request and starts nothing, so after a restart the old level
        // still stands where the menu left it. A test that wants a real restart puts its own
        // handler here.
        options->onRestart = [this](const std::string& mode, int id) {
            calls.push_back("restart " + mode + " " + std::to_string(id));
        };
        // The window in front takes the key first, then the level, as the
        // keys pass in the app.
        keys.onKey([this](const KeyEvent& k) { return options->onKey(k) || level->onKey(k); });
    }

    // Sounds are stopped and their endings delivered right after the frame that started them, so
    // none is still playing when the next frame begins.
    void step() {
        ++frame;
        rt.frame(frame * Runtime::kFrameMs);
        audio.stop(0);
        audio.deliver();
    }
    // Runs the whole frames that fit into the given time and drops the remainder. The 1e-9 keeps
    // rounding from losing a frame that ends exactly on the limit.
    void advance(double ms) {
        double end = rt.now() + ms;
        while ((frame + 1) * Runtime::kFrameMs <= end + 1e-9) step();
    }
    // A touch takes two frames: the finger lands in the first, and moves and lifts in the second.
    // Equal start and end points queue no move, which is what makes it a tap instead of a drag.
    void touch(float x1, float y1, float x2, float y2) {
        rt.input().queueTouch(TouchPhase::Began, 0, x1, y1);
        step();
        if (x1 != x2 || y1 != y2) rt.input().queueTouch(TouchPhase::Moved, 0, x2, y2);
        rt.input().queueTouch(TouchPhase::Ended, 0, x2, y2);
        step();
    }
    // The centre is worked out before the first frame runs, so a control in motion is touched
    // where it stood when this was called.
    void tap(const DisplayObject& control) {
        Bounds b = control.contentBounds();
        touch((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    void key(const std::string& name) {
        rt.input().queueKey(name, KeyPhase::Down);
        rt.input().queueKey(name, KeyPhase::Up);
        step();
    }
    // A limit the test does not give is passed on as -1. A failed ASSERT in this helper returns
    // from the helper alone, not from the test that called it; the same goes for the other helpers
    // with an ASSERT.
    void startDrawn(int moves = -1, int time = -1) {
        DrawnBoard b;
        std::string error;
        ASSERT_TRUE(parseBoard(kBoard, b, error)) << error;
        b.def.movesleft = moves;
        b.def.expires = time;
        b.def.scorecap = 1000000;
        level->jumpstart("3", b.def, &b.cells);
        closeObjectives();
    }
    // The wait lets the objectives panel come in before the tap that sends it away. The loop is
    // bounded at 300 frames, so a board that does not land fails the test instead of hanging it.
    void closeObjectives() {
        advance(600);
        touch(160, 433, 160, 433);
        for (int i = 0; i < 300 && !level->boardLanded(); ++i) step();
        ASSERT_TRUE(level->boardLanded());
    }
    // The drag starts at the piece's own origin and keeps its height, so a negative dx swaps to
    // the left. The cell must hold a piece, as the pointer is not checked.
    void drag(int cellIndex, float dx) {
        Vec2 p = level->pieceAt(cellIndex)->view->localToContent(0, 0);
        touch(p.x, p.y, p.x + dx, p.y);
    }
    // Opens the menu with the back key and lets it drop in.
    void openMenu() {
        // The key passes the closed menu and reaches the level, whose onOptions then shows the
        // menu. This needs a level that is in play.
        key("back");
        ASSERT_TRUE(options->isOpen());
        advance(600);
    }
    // The menu's member showing `file` (the visible one when two share it).
    ImageObject* image(const std::string& file, bool visibleOnly = false) {
        // Looks through the menu's direct children in their order and returns the first match, or
        // null. Without visibleOnly that may be a hidden icon, which matters for the two speaker
        // pictures.
        for (const auto& c : options->menuGroup()->children())
            if (auto* i = dynamic_cast<ImageObject*>(c.get()); i && i->file == file && (!visibleOnly || i->isVisible))
                return i;
        return nullptr;
    }
    // The text must match in full; a label that was not built gives null.
    TextObject* text(const std::string& t) {
        for (const auto& c : options->menuGroup()->children())
            if (auto* x = dynamic_cast<TextObject*>(c.get()); x && x->text() == t) return x;
        return nullptr;
    }
    // The visible icon of a switch (0 sound, 1 music, 2 banners): the icons
    // stand two by two in that order.
    ImageObject* visibleIconFor(int order) {
        // n counts hidden icons too, since both icons of a switch hold a place: 0 and 1 give order
        // 0, 2 and 3 give 1, 4 and 5 give 2. For music the answer is whichever of icons 2 and 3 is
        // visible.
        int n = 0;
        for (const auto& ch : options->menuGroup()->children()) {
            auto* i = dynamic_cast<ImageObject*>(ch.get());
            if (!i || (i->file != "speakon.png" && i->file != "speakoff.png")) continue;
            if (n++ / 2 == order && i->isVisible) return i;
        }
        return nullptr;
    }
    // The check guards the dereference below. After the tap's two frames, 400 ms leave time for
    // the menu to go and for onClosed to run.
    void closeMenu() {
        ASSERT_TRUE(image("exit.png"));
        tap(*image("exit.png"));
        advance(400);
    }
    // Reads the copy in docs, where changed settings are written, not the starting one in res. A
    // missing or broken file makes parse throw, which fails the test.
    nlohmann::json savedSettings() {
        std::ifstream in(folders.root / "docs" / "settings.json");
        return nlohmann::json::parse(in);
    }
};

TEST_F(LevelOptionsTest, OpeningPausesDimsAndDropsTheMenuIn) {
    startDrawn();
    // The layer is fetched before the menu opens, so the dimming is checked on the same object the
    // player saw in play.
    auto button = level->layer(Level::OptionsButton);
    openMenu();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::InOptions);
    EXPECT_FLOAT_EQ(button->alpha, 0.5f);
    const auto& menu = options->menuGroup();
    EXPECT_FLOAT_EQ(menu->x, 160);
    EXPECT_FLOAT_EQ(menu->y, 240);
    ASSERT_TRUE(text("Fizzlum Quirk v7.0"));
    for (const char* t : {"* Check out other challenging Puzzles Apps by Quillory *", "* Review and rate Fizzlum Quirk *",
                          "Home Screen", "Level Screen", "Restart level", "\"Like\" to get Quillory App News.",
                          "All Sound on/off", "Music on/off while playing", "Voice over banners on/off"})
        EXPECT_TRUE(text(t)) << t;
    // The shade has faded to 0.8 and lies below the panel and everything.
    auto* shade = dynamic_cast<RectObject*>(menu->childRef(0).get());
    // Child 0 is drawn first and so lies at the bottom; a shade added later would cover the
    // labels.
    ASSERT_TRUE(shade);
    EXPECT_FLOAT_EQ(shade->width, 800);
    EXPECT_NEAR(shade->alpha, 0.8f, 1e-4);
    // Every sound switch shows "on", as stored.
    for (int order = 0; order < 3; ++order) {
        ASSERT_TRUE(visibleIconFor(order)) << order;
        EXPECT_EQ(visibleIconFor(order)->file, "speakon.png") << order;
    }
}

// Both flags are set before the menu is opened. The "Home Screen" check at the end proves that the
// menu was built, so the two missing links are not just the sign of an empty menu.
TEST_F(LevelOptionsTest, TheLinksHideWithTheirSwitches) {
    gameconfig.getAppConfig().showotherapp = false;
    gameconfig.getAppConfig().showratelink = false;
    startDrawn();
    openMenu();
    EXPECT_FALSE(text("* Check out other challenging Puzzles Apps by Quillory *"));
    EXPECT_FALSE(text("* Review and rate Fizzlum Quirk *"));
    EXPECT_TRUE(text("Home Screen"));
}

TEST_F(LevelOptionsTest, TheCountdownStandsStillWhileOpenAndGoesOnFromTheSameSecond) {
    startDrawn(-1, 60);
    advance(3200);  // the countdown runs once the HUD has faded in
    // The starting value is read from the level instead of being fixed, as the number of ticks
    // depends on when the countdown began.
    const int before = level->goals().secondsLeft();
    ASSERT_LT(before, 60) << "the countdown has ticked";
    openMenu();
    // A countdown that ran on would lose eight seconds here.
    advance(8000);
    EXPECT_EQ(level->goals().secondsLeft(), before);
    closeMenu();
    EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::Playing);
    EXPECT_FLOAT_EQ(level->layer(Level::OptionsButton)->alpha, 1.0f);
    EXPECT_EQ(calls, std::vector<std::string>{"closed"});
    // What was left of the second when the menu opened, then one a second.
    advance(1000);
    // One second passes one tick, and the two seconds after it pass two more, which makes before -
    // 3 in total.
    EXPECT_EQ(level->goals().secondsLeft(), before - 1);
    advance(2000);
    EXPECT_EQ(level->goals().secondsLeft(), before - 3);
}

TEST_F(LevelOptionsTest, BackWhileOpenDoesNothingAndOpensTheMenuAgainAfterClose) {
    startDrawn();
    openMenu();
    // The resting height is kept to show that neither key starts the menu moving away.
    const float y = options->menuGroup()->y;
    for (const char* k : {"back", "menu"}) key(k);
    advance(500);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(options->isOpen());
    EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::InOptions);
    EXPECT_FLOAT_EQ(options->menuGroup()->y, y);
    EXPECT_TRUE(calls.empty());
    closeMenu();
    // With the menu closed the key gets through to the level again, and "menu" opens it just as
    // "back" did.
    key("menu");
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(options->isOpen());
}

TEST_F(LevelOptionsTest, TheCloseIconAloneClicksAmongTheSwitchesAndLinks) {
    startDrawn();
    openMenu();
    // Empties the record, so sounds from the start of the level and the opening of the menu do not
    // enter the counts below.
    keysound.takePlayed();
    // The first visible speakon.png belongs to the sound switch, so this tap also turns the sound
    // off. The click of the close icon is still expected in the record afterwards.
    for (const char* f : {"speakon.png", "fb.png"}) tap(*image(f, true));
    tap(*text("* Review and rate Fizzlum Quirk *"));
    // The links' probes answer (offline here) with their alerts, whenever
    // the threads get to it; answer them all, so that the close icon is
    // tapped with nothing over the menu, however busy the machine.
    ASSERT_TRUE(rt.waitForWork(5000));
    advance(50);
    // Two links were tapped, so two alerts may come, one after the other. The limit of four rounds
    // ends the loop even if an alert does not close.
    for (int i = 0; i < 4 && alerts.isOpen(); ++i) {
        auto ok = alerts.buttonCentre("OK");
        ASSERT_TRUE(ok);
        touch(ok->x, ok->y, ok->x, ok->y);
    }
    ASSERT_FALSE(alerts.isOpen());
    auto played = keysound.takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "select"), 0);
    closeMenu();
    played = keysound.takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "select"), 1);
}

// One way out of the level: the icon to tap, the callbacks expected, and whether the level has
// been taken down by the time they have run.
struct Way {
    const char* button;
    std::vector<std::string> calls;
    bool levelFreed;
};

TEST_F(LevelOptionsTest, TheWaysOutLeaveAfterTheLevelHasSlidAway) {
    for (const Way& way : {Way{"btnhome.png", {"home"}, true}, Way{"btnlevel.png", {"modes"}, true},
                           Way{"btnrestart.png", {"restart 2 7"}, false}}) {
        SCOPED_TRACE(way.button);
        calls.clear();
        // Every round starts a level anew, because the round before has slid its layers away.
        level->jumpstart("2", 7);
        closeObjectives();
        openMenu();
        ASSERT_TRUE(image(way.button));
        keysound.takePlayed();
        tap(*image(way.button));
        // A second tap while it flies up changes nothing: no second click.
        auto again = image(way.button);
        if (again) tap(*again);
        EXPECT_EQ(keysound.takePlayed(), std::vector<std::string>{"select"});
        // The three waits bracket the exit: at 500 ms the slide is under way, at 700 the layers
        // have arrived but no callback has run, and by 900 it has. Each figure has the frames of
        // the taps on top.
        advance(500);
        EXPECT_TRUE(calls.empty()) << "the level is still sliding";
        EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::InOptions);
        advance(200);
        for (const auto& g : level->views().all) EXPECT_FLOAT_EQ(g->x, -500);
        EXPECT_TRUE(calls.empty());
        advance(200);
        EXPECT_EQ(calls, way.calls);
        EXPECT_EQ(options->menuGroup()->numChildren(), 0);
        EXPECT_FALSE(options->isOpen());
        // Home and modes must leave the phase at None, while restart must leave the level
        // standing, so the comparison is made against the flag of the round.
        EXPECT_EQ(level->getlevelstatus().phase == game::LevelPhase::None, way.levelFreed);
        advance(2000);
        EXPECT_EQ(calls, way.calls) << "each way runs once";
        // Needed for the restart round, whose level still stands; after the other two the phase is
        // None already.
        level->free();
    }
}

TEST_F(LevelOptionsTest, RestartStartsTheSameLevelAfreshWithItsPanel) {
    options->onRestart = [this](const std::string& mode, int id) { level->jumpstart(mode, id); };
    level->jumpstart("4", 3);
    std::vector<float> startX;
    // Read straight after the start, before a frame has run, so these are the places the start
    // itself gives the layers.
    for (const auto& g : level->views().all) startX.push_back(g->x);
    closeObjectives();
    level->addScore(1234);
    // Ticks until nothing is left to count, so the zeros expected after the restart can't come
    // from points that were still waiting.
    while (level->tickScore()) {
    }
    openMenu();
    tap(*image("btnrestart.png"));
    // Long enough for the slide and the restart handler that follows it; the new level's
    // objectives panel is then still open, as nobody has tapped it away.
    advance(900);
    const auto& s = level->getlevelstatus();
    EXPECT_EQ(s.levelmode, "4");
    EXPECT_EQ(s.levelid, 3);
    EXPECT_EQ(s.phase, game::LevelPhase::Playing);
    EXPECT_EQ(level->goals().score(), 0);
    EXPECT_EQ(level->goals().scoreTotal(), 0);
    EXPECT_TRUE(level->readout().objectivesOpen);
    // Fresh layers, where a start puts them, not where the slide left the old.
    const auto groups = level->views().all;
    // The sizes must agree before startX is indexed below. A layer kept from the old level would
    // stand at -500.
    ASSERT_EQ(groups.size(), startX.size());
    for (size_t i = 0; i < groups.size(); ++i) EXPECT_FLOAT_EQ(groups[i]->x, startX[i]) << i;
}

// Ties the place of a switch in the menu to its key in the settings file and its field in
// AppConfig, so one loop can compare all three.
struct SwitchCase {
    int order;  // 0 sound, 1 music, 2 banners
    const char* key;
    Switch AppConfig::*field;
};

TEST_F(LevelOptionsTest, TheSwitchesFlipSaveAndShowTheirState) {
    startDrawn();
    openMenu();
    for (const SwitchCase& c : {SwitchCase{0, "soundstate", &AppConfig::soundstate},
                                SwitchCase{1, "musicstate", &AppConfig::musicstate},
                                SwitchCase{2, "bannerstate", &AppConfig::bannerstate}}) {
        SCOPED_TRACE(c.key);
        // The icon is searched anew on each call, because a tap hides one icon of the pair and
        // shows the other.
        auto visibleIcon = [&] { return visibleIconFor(c.order); };
        // Going off and then on leaves each switch as it was found, so the next one starts from
        // "on" too.
        for (const char* expected : {"off", "on"}) {
            ASSERT_TRUE(visibleIcon());
            tap(*visibleIcon());
            EXPECT_EQ((gameconfig.getAppConfig().*c.field).text(), expected);
            EXPECT_EQ(savedSettings()[c.key], expected) << "saved at once";
            EXPECT_EQ(visibleIcon()->file, std::string(expected) == "on" ? "speakon.png" : "speakoff.png");
        }
    }
    // Music off stays off after a restart of the game: the menu opens with
    // the stored states.
    tap(*visibleIconFor(1));
    closeMenu();
    // A second GameConfig over the same folders stands for the next start of the game: it knows
    // the flip only through the saved file.
    GameConfig next{&files, &rt};
    next.console = [](const std::string&) {};
    next.openSettings();
    EXPECT_EQ(next.getAppConfig().musicstate.text(), "off");
    EXPECT_EQ(next.getAppConfig().soundstate.text(), "on");
    openMenu();
    EXPECT_EQ(visibleIconFor(1)->file, "speakoff.png");
    EXPECT_EQ(visibleIconFor(0)->file, "speakon.png");
}

TEST_F(LevelOptionsTest, OfflineTheLinksExplainInANotification) {
    struct LinkCase {
        const char* control;
        bool isImage;
        const char* message;
    };
    startDrawn();
    openMenu();
    for (const LinkCase& c :
         {LinkCase{"* Check out other challenging Puzzles Apps by Quillory *", false,
                   "Internet connectivity is required to see Quillory' Apps"},
          LinkCase{"fb.png", true, "Internet connectivity is required to Like Quillory' FB Page"},
          LinkCase{"* Review and rate Fizzlum Quirk *", false, "Internet connectivity is required to Rate and Review App"}}) {
        SCOPED_TRACE(c.control);
        // The cast gives both branches one type; pointers to ImageObject and TextObject do not
        // convert to each other.
        DisplayObject* control = c.isImage ? static_cast<DisplayObject*>(image(c.control)) : text(c.control);
        ASSERT_TRUE(control);
        tap(*control);
        // The probe runs on another thread. Waiting for it and then running frames brings its
        // answer to the screen before the alert is looked for.
        ASSERT_TRUE(rt.waitForWork(5000));
        advance(50);
        auto shown = alerts.current();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title, "Notification");
        EXPECT_EQ(shown->message, c.message);
        EXPECT_EQ(shown->buttons, std::vector<std::string>{"OK"});
        EXPECT_TRUE(rt.links().takeOpened().empty());
        auto ok = alerts.buttonCentre("OK");
        ASSERT_TRUE(ok);
        // The alert has to be answered before the next round, or it would lie over the next link.
        touch(ok->x, ok->y, ok->x, ok->y);
        EXPECT_FALSE(alerts.isOpen());
    }
    EXPECT_TRUE(options->isOpen()) << "the links leave the menu open";
}

TEST_F(LevelOptionsTest, OnlineTheLinksOpenTheirPages) {
    testsupport::Loopback online;
    // Only the port changes; the host stays the loopback address from SetUp.
    gameconfig.applySettings({{"probe.port", std::to_string(online.port())}});
    const AppConfig& cfg = gameconfig.getAppConfig();
    startDrawn();
    openMenu();
    tap(*text("* Check out other challenging Puzzles Apps by Quillory *"));
    // Waiting after each tap keeps the pages in the order of the taps, which the comparison at the
    // end relies on.
    ASSERT_TRUE(rt.waitForWork(5000));
    advance(50);
    tap(*image("fb.png"));
    ASSERT_TRUE(rt.waitForWork(5000));
    advance(50);
    tap(*text("* Review and rate Fizzlum Quirk *"));
    ASSERT_TRUE(rt.waitForWork(5000));
    advance(50);
    // The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(rt.links().takeOpened(), (std::vector<std::string>{cfg.otherappurl, cfg.fbpage, cfg.rateurl}));
}

TEST_F(LevelOptionsTest, ATurnThatEndsTheLevelUnderTheMenuLeavesItEnded) {
    startDrawn(1);
    // Counted from 1 by columns of five, 18 is 3 * 5 + 3: the third cell of the fourth column, the
    // "c" right of the "a" in "c c a c d". It trades places with that "a".
    drag(18, -30);  // the last swap: the "c" goes next to "c c"
    ASSERT_TRUE(level->getlevelstatus().swapping || level->getlevelstatus().cascading);
    key("back");  // the refill goes on under the menu
    ASSERT_TRUE(options->isOpen());
    // The wait ends with the first callback, which must be the loss; 1200 frames bound it if none
    // comes.
    for (int i = 0; i < 1200 && calls.empty(); ++i) step();
    ASSERT_EQ(calls, std::vector<std::string>{"lost"});
    EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::Lost);
    EXPECT_TRUE(options->isOpen());
    // Closing normally returns the level to play; here it must not bring an ended level back to
    // life.
    closeMenu();
    EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::Lost);
    EXPECT_EQ(calls, (std::vector<std::string>{"lost", "closed"}));
    // The board takes no more swaps, and back opens no menu.
    drag(17, 30);
    EXPECT_FALSE(level->getlevelstatus().swapping);
    key("back");
    EXPECT_EQ(opened, 1);
}

TEST_F(LevelOptionsTest, TheIdleDelayRunsAgainAfterCloseOnASettledBoard) {
    startDrawn();
    drag(18, -30);
    key("back");  // the turn settles while the menu is open: no idle delay starts
    ASSERT_TRUE(options->isOpen());
    for (int i = 0; i < 1200 && !level->settled(); ++i) step();
    ASSERT_TRUE(level->settled());
    // Longer than the idle delay measured below, so a delay running under the menu would have
    // shown its hint by now.
    advance(7000);
    ASSERT_TRUE(level->hintList().empty()) << "no hint while the menu is open";
    closeMenu();
    ASSERT_EQ(level->getlevelstatus().phase, game::LevelPhase::Playing);
    // Together with closeMenu this is about 4900 ms after the close icon was tapped, and the next
    // wait takes it to about 5600. The delay has to run out between the two.
    advance(4500);
    EXPECT_TRUE(level->hintList().empty()) << "the player has a full idle delay";
    advance(700);
    // The refill may leave a board with no move; then a reshuffle takes the place of the hint.
    EXPECT_TRUE(!level->hintList().empty() || level->getlevelstatus().phase == game::LevelPhase::Reshuffling)
        << "the look for a move has run";
}

// The menu over a stand-in level: opening pauses it, the close icon resumes
// it, restart leaves it standing for the app to start afresh by its mode and
// number, and home takes it down before the main screen comes.
TEST_F(LevelOptionsTest, TheMenuPausesResumesAndLeavesTheLevelThroughItsControls) {
    FakeLevel fake(rt.stageRef());
    options->onClosed = [&] { fake.calls.push_back("closed"); };
    options->onHome = [&] { fake.calls.push_back("home screen"); };
    options->onRestart = [&](const std::string& mode, int id) {
        fake.calls.push_back("restart " + mode + " " + std::to_string(id));
    };
    const auto button = fake.optionsButton;

    options->show(fake, button);
    // The pause is expected from show itself, before a frame has run.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"pause"}));
    EXPECT_FLOAT_EQ(button->alpha, 0.5f);
    advance(600);
    closeMenu();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"pause", "resume", "closed"}));
    EXPECT_FLOAT_EQ(button->alpha, 1);

    fake.calls.clear();
    options->show(fake, button);
    advance(600);
    tap(*image("btnrestart.png"));
    advance(900);
    // No "leave" stands here: on restart the level is not taken down by the menu.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"pause", "restart 2 4"}));
    for (const auto& g : fake.views().all) EXPECT_FLOAT_EQ(g->x, -500) << "every layer slides away";

    fake.calls.clear();
    options->show(fake, button);
    advance(600);
    tap(*image("btnhome.png"));
    advance(900);
    // "leave" must come before the callback, so the main screen does not appear while the level
    // still stands.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"pause", "leave", "home screen"}));
}

}  // namespace
