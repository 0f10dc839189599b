// The end of a level: the game-over dialog, and the celebration and tally of
// the level-completed dialog, with the progress it records, the rating row
// it offers now and then, and the ways on its buttons lead.
#include "flow/enddialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../sound/fake_audio.h"
#include "../support/fake_level.h"
#include "../support/loopback.h"
#include "../support/promotion_record.h"
#include "board/board_tokens.h"
#include "board/level.h"
#include "engine/alert.h"
#include "engine/files.h"
#include "shell/utilities.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

// Dragging cell 8 (column 2, row 3: "b") right makes a run of three "b".
const std::vector<std::string> kBoard = {
    "a c d e a",
    "c d e a c",
    "a b d b b",
    "d e a c d",
    "e a c d e",
};

// The same board with two popcorn pieces in the top row and 8 units of
// dark pulp under it.
const std::vector<std::string> kPulpPopcornBoard = {
    "* c^2 d e *",
    "c d e a^3 c",
    "a b d b b",
    "d e^1 a c d",
    "e a c d^2 e",
};

struct EndFixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("fq-enddialog-" + std::to_string(::getpid()));
    eng::Runtime rt{17};
    FakeAudio audio;
    UiKit kit{rt};
    std::unique_ptr<eng::Files> files;
    std::unique_ptr<GameConfig> gameconfig;
    std::unique_ptr<KeySound> keysound;
    std::unique_ptr<eng::Alerts> alerts;
    Levels levels;
    std::unique_ptr<Level> level;
    std::unique_ptr<Promotions> promotions;
    std::unique_ptr<EndDialog> gameover, completed;
    long frame = 0;
    int won = 0, lost = 0;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        fs::create_directories(root / "res");
        const fs::path shipped = fs::path(FQ_TEST_SOURCE_DIR) / "assets" / "levels.json";
        fs::copy_file(shipped, root / "res" / "levels.json");
        fs::copy_file(shipped, root / "docs" / "levels.json");
        files = std::make_unique<eng::Files>((root / "docs").string(), (root / "res").string());
        gameconfig = std::make_unique<GameConfig>(files.get(), &rt);
        gameconfig->console = [](const std::string&) {};
        gameconfig->setLevelCount(60);
        // The probe never leaves the machine: nothing listens on this port.
        gameconfig->applySettings(
            {{"probe.host", "127.0.0.1"}, {"probe.port", std::to_string(testsupport::Loopback::closedPort())}});
        alerts = std::make_unique<eng::Alerts>(rt);
        gameconfig->setAlerts(alerts.get());
        keysound = std::make_unique<KeySound>(rt, audio, *gameconfig, "/res");
        keysound->preloadDefaults();
        level = std::make_unique<Level>(rt, *gameconfig, kit, *keysound, levels);
        promotions = std::make_unique<Promotions>(rt, *gameconfig, files.get());
        gameover = std::make_unique<EndDialog>(rt, *gameconfig, kit, *keysound, *promotions, EndDialog::Kind::GameOver);
        completed = std::make_unique<EndDialog>(rt, *gameconfig, kit, *keysound, *promotions, EndDialog::Kind::Completed);
        // As the app opens them: a window already open is freed and built again.
        level->onLost = [this] {
            ++lost;
            gameover->free();
            gameover->showGameOver(*level);
        };
        level->onWon = [this] {
            ++won;
            completed->free();
            completed->showCompleted(*level);
        };
    }
    void TearDown() override {
        gameover.reset();
        completed.reset();
        level.reset();
        alerts.reset();
        fs::remove_all(root);
    }

    void step() {
        ++frame;
        rt.frame(frame * 1000.0 / 60);
        audio.stop(0);
        audio.deliver();
    }
    void advance(double ms) {
        double end = rt.now() + ms;
        while ((frame + 1) * 1000.0 / 60 <= end + 1e-9) step();
    }
    void tap(eng::Vec2 p) {
        rt.input().queueTouch(eng::TouchPhase::Began, 0, p.x, p.y);
        step();
        rt.input().queueTouch(eng::TouchPhase::Ended, 0, p.x, p.y);
        step();
    }
    void drag(int cellIndex, float dx) {
        eng::Vec2 p = level->pieceAt(cellIndex)->view->localToContent(0, 0);
        rt.input().queueTouch(eng::TouchPhase::Began, 0, p.x, p.y);
        step();
        rt.input().queueTouch(eng::TouchPhase::Moved, 0, p.x + dx, p.y);
        rt.input().queueTouch(eng::TouchPhase::Ended, 0, p.x + dx, p.y);
        step();
    }
    // Starts a drawn level as level `number` of mode "3" (whose limits are
    // the drawn ones); the objectives panel is closed unless asked not to.
    void start(const std::vector<std::string>& rows, int moves, int time, int target, int number,
               bool closePanel = true) {
        DrawnBoard b;
        std::string error;
        ASSERT_TRUE(parseBoard(rows, b, error)) << error;
        b.def.movesleft = moves;
        b.def.expires = time;
        b.def.scorecap = target;
        // The way on closes the end dialog before the next level starts.
        gameover->free();
        completed->free();
        level->jumpstart("3", b.def, &b.cells, number);
        if (!closePanel) return;
        advance(600);
        tap({160, 433});
        for (int i = 0; i < 300 && !level->boardLanded(); ++i) step();
        ASSERT_TRUE(level->boardLanded());
    }
    // Points earned in play and counted up on the level's display.
    void earn(int64_t points) {
        level->addScore(points);
        while (level->tickScore()) {
        }
    }
    // A level won by its first swap: its target of 0 is met when the turn
    // settles.
    void winLevel(int number) {
        const int before = won;
        start(kBoard, -1, -1, 0, number);
        drag(8, 30);
        for (int i = 0; i < 600 && won == before; ++i) step();
        ASSERT_EQ(won, before + 1);
    }
    // Runs until the completed dialog shows its buttons.
    bool waitForButtons(double maxMs = 8000) {
        double end = rt.now() + maxMs;
        while (rt.now() < end) {
            if (!completed->readout().buttons.empty()) return true;
            step();
        }
        return false;
    }
    int plays(const std::string& file) const {
        int n = 0;
        for (const auto& p : audio.plays) n += p.file.find(file) != std::string::npos;
        return n;
    }
    // Frames run and the probe's thread gets time until an alert shows.
    bool waitForAlert() {
        for (int i = 0; i < 400 && !alerts->isOpen(); ++i) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return alerts->isOpen();
    }
};

// The time runs out while the last swap is still resolving: the countdown
// ends the level, and the evaluation that follows finds it lost by swaps and
// by time too. One dialog, one game-over sound, one plank; the score is the
// one on display at the loss and counts no further.
TEST_F(EndFixture, ALevelLostBySwapsAndTimeAtOnceShowsOneDialogWithTheScoreOnDisplay) {
    start(kBoard, 1, 1, 1000000, 7);
    for (int i = 0; i < 300 && level->goals().secondsLeft() > 0; ++i) step();
    ASSERT_EQ(level->goals().secondsLeft(), 0);
    advance(880);  // the countdown's next tick ends the level
    ASSERT_EQ(lost, 0);
    const int planks = plays("plank.mp3");
    drag(8, 30);
    level->addScore(100000);
    int64_t shownAtLoss = -1;
    level->onLost = [this, &shownAtLoss] {
        ++lost;
        shownAtLoss = level->goals().score();
        gameover->free();
        gameover->showGameOver(*level);
    };
    for (int i = 0; i < 60 && lost == 0; ++i) step();
    ASSERT_EQ(lost, 1);
    ASSERT_GT(level->goals().scoreTotal(), shownAtLoss) << "the score was still counting up";
    advance(3000);  // the swap resolves and the turn is evaluated
    EXPECT_EQ(lost, 1);
    gameover->showGameOver(*level);    // a second ask changes nothing,
    completed->showCompleted(*level);  // nor does a win after the loss
    EXPECT_EQ(completed->root()->numChildren(), 0);
    EXPECT_EQ(plays("endlevel.mp3"), 0);
    EXPECT_EQ(plays("gameover.mp3"), 1);
    EXPECT_EQ(plays("plank.mp3"), planks + 1);
    EXPECT_EQ(level->goals().movesLeft(), 0);
    EXPECT_EQ(gameover->root()->numChildren(), 1);
    EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::Lost);
    EXPECT_EQ(level->goals().score(), shownAtLoss);

    auto r = gameover->readout();
    EXPECT_EQ(r.message, "You ran out of time.");
    EXPECT_EQ(r.title, "Medium L-7");
    EXPECT_EQ(r.score, "Score : " + comma_value(shownAtLoss));
    EXPECT_TRUE(r.rows.empty());
    EXPECT_FALSE(r.ratingRow);
    // The four buttons 55 apart at y = 120 of the dialog centred on the screen.
    ASSERT_EQ(r.buttons.size(), 4u);
    const std::pair<const char*, float> at[] = {{"home", -80}, {"level", -25}, {"restart", 30}, {"fb", 85}};
    for (const auto& [id, x] : at) {
        ASSERT_TRUE(r.buttons.count(id)) << id;
        EXPECT_FLOAT_EQ(r.buttons[id].x, 160 + x) << id;
        EXPECT_FLOAT_EQ(r.buttons[id].y, 240 + 120) << id;
    }
    // A lost level records nothing and counts no win.
    EXPECT_EQ(gameconfig->getAppConfig().levelstarts, 0);
    EXPECT_EQ(GameConfig::standing(gameconfig->openLevelMenuStats(), "3", 7).score, 0);
    EXPECT_FALSE(GameConfig::standing(gameconfig->openLevelMenuStats(), "3", 8).unlocked);
}

// A won level with a target of 10,000, 8 units of dark pulp, 2 popcorn
// pieces, 25 seconds and 3 swaps left: five rows, then the closing 100; the
// score saved is the play score plus 6,650.
TEST_F(EndFixture, TheTallyAddsFiveRowsAndTheClosingAwardAndSavesTheTotal) {
    start(kPulpPopcornBoard, 3, 25, 10000, 5, /*closePanel=*/false);
    LevelStatus& st = level->getlevelstatus();
    ASSERT_EQ(level->activeLevel().def.ing.size(), 2u);
    ASSERT_EQ(level->goals().pulpTotal(), 8);
    earn(12345);
    st.phase = game::LevelPhase::Won;
    completed->showCompleted(*level);
    EXPECT_EQ(gameconfig->getAppConfig().levelstarts, 1);

    for (int i = 0; i < 600 && !completed->readout().open; ++i) step();
    ASSERT_TRUE(completed->readout().open);
    EXPECT_EQ(completed->readout().title, "Medium L-5 completed !");
    EXPECT_EQ(completed->readout().score, "12,345");
    ASSERT_TRUE(waitForButtons());

    auto r = completed->readout();
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Reached 10,000 points", "+ 1,000"},
        {"Dark pulp(s) X  8", "+ 2,000"},
        {"Popcorn(s) X  2", "+ 600"},
        {"Time left 00:00:25", "+ 2,500"},
        {"Moves left X 3", "+ 450"},
    };
    ASSERT_EQ(r.rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(r.rows[i].label, rows[i].first);
        EXPECT_EQ(r.rows[i].worth, rows[i].second);
    }
    EXPECT_EQ(plays("coin.mp3"), 5);
    EXPECT_FALSE(r.ratingRow) << "the first win of the run";
    EXPECT_EQ(level->goals().scoreTotal(), 12345 + 6650);
    EXPECT_TRUE(level->goals().awardsClosed());
    const nlohmann::json table = gameconfig->openLevelMenuStats();
    EXPECT_EQ(GameConfig::standing(table, "3", 5).score, 12345 + 6650);
    EXPECT_TRUE(GameConfig::standing(table, "3", 6).unlocked);

    // The count catches up, rings once and stops.
    advance(2000);
    EXPECT_EQ(level->goals().score(), level->goals().scoreTotal());
    EXPECT_EQ(completed->readout().score, comma_value(level->goals().scoreTotal()) + " points.");
    EXPECT_EQ(plays("chaching.mp3"), 1);
    // Nothing more is recorded later on.
    advance(2000);
    EXPECT_EQ(GameConfig::standing(gameconfig->openLevelMenuStats(), "3", 5).score, 12345 + 6650);

    // The same level won again with a lower score: every row again, the
    // stored best stays.
    completed->free();
    start(kPulpPopcornBoard, 3, 25, 10000, 5, /*closePanel=*/false);
    earn(100);
    level->getlevelstatus().phase = game::LevelPhase::Won;
    completed->showCompleted(*level);
    ASSERT_TRUE(waitForButtons());
    EXPECT_EQ(completed->readout().rows.size(), rows.size());
    EXPECT_EQ(level->goals().scoreTotal(), 100 + 6650);
    EXPECT_EQ(GameConfig::standing(gameconfig->openLevelMenuStats(), "3", 5).score, 12345 + 6650);
}

// A level won by play with only a target: the celebration, then one row,
// and the buttons with the sixth firing of the tally, 1.8 s after it began.
TEST_F(EndFixture, ALevelWithOnlyATargetHasOneRowAndItsButtonsAtTheSixthFiring) {
    winLevel(12);
    EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::Won);
    EXPECT_EQ(plays("endlevel.mp3"), 1);
    const int planks = plays("plank.mp3");
    // The board swings and grows for 200 ms, then settles back.
    advance(200);
    EXPECT_NEAR(level->layer(Level::Tiles)->xScale, 1.3f, 0.02f);
    EXPECT_NEAR(level->layer(Level::Pieces)->xScale, 1.3f, 0.02f);
    EXPECT_FALSE(completed->readout().open) << "the dialog waits for the dance";
    for (int i = 0; i < 600 && !completed->readout().open; ++i) step();
    ASSERT_TRUE(completed->readout().open);
    EXPECT_EQ(plays("plank.mp3"), planks + 1);
    EXPECT_FLOAT_EQ(level->layer(Level::Tiles)->xScale, 1);
    EXPECT_FLOAT_EQ(level->layer(Level::Tiles)->rotation, 0);
    // The last balloon has danced its way back to its size, two turns round.
    const auto& pieces = level->layer(Level::Pieces)->children();
    ASSERT_FALSE(pieces.empty());
    EXPECT_FLOAT_EQ(pieces.back()->xScale, 1);
    EXPECT_FLOAT_EQ(pieces.back()->rotation, 720);
    const double opened = rt.now();
    const int64_t playScore = level->goals().scoreTotal();
    ASSERT_TRUE(waitForButtons());
    EXPECT_NEAR(rt.now() - opened, 1800, 20);
    advance(500);
    auto r = completed->readout();
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].label, "Reached 0 points");
    EXPECT_EQ(r.rows[0].worth, "+ 1,000");
    EXPECT_EQ(level->goals().scoreTotal(), playScore + 1100);
    // Buttons 55 apart from x = -110 at y = 200; level 12 has a next level.
    const std::pair<const char*, float> at[] = {
        {"home", -110}, {"level", -55}, {"restart", 0}, {"nextlevel", 55}, {"fb", 110}};
    ASSERT_EQ(r.buttons.size(), 5u);
    for (const auto& [id, x] : at) {
        ASSERT_TRUE(r.buttons.count(id)) << id;
        EXPECT_NEAR(r.buttons[id].x, 160 + x, 1e-3) << id;
        EXPECT_NEAR(r.buttons[id].y, 240 + 200, 1e-3) << id;
    }
}

// The last level of the table has no next level: "fb" takes its slot.
TEST_F(EndFixture, TheLastLevelHasNoNextLevelButtonAndFbTakesItsSlot) {
    winLevel(60);
    ASSERT_TRUE(waitForButtons());
    advance(100);
    auto r = completed->readout();
    EXPECT_EQ(r.buttons.count("nextlevel"), 0u);
    ASSERT_EQ(r.buttons.size(), 4u);
    EXPECT_NEAR(r.buttons["fb"].x, 160 + 55, 1e-3);
    EXPECT_EQ(GameConfig::standing(gameconfig->openLevelMenuStats(), "3", 60).score,
              level->goals().scoreTotal());
}

// With nagevery 3, the third and sixth wins of the run show the rating row;
// losses in between count for nothing.
TEST_F(EndFixture, TheRatingRowComesOnEveryThirdWinOfTheRunAndNotAfterALoss) {
    std::vector<bool> shown;
    auto lose = [this] {
        const int before = lost;
        start(kBoard, -1, 1, 1000000, 3);
        for (int i = 0; i < 400 && lost == before; ++i) step();
        ASSERT_EQ(lost, before + 1);
        advance(500);
        EXPECT_FALSE(gameover->readout().ratingRow);
    };
    for (int win = 1; win <= 6; ++win) {
        if (win == 3 || win == 4) lose();
        winLevel(win);
        ASSERT_TRUE(waitForButtons()) << "win " << win;
        shown.push_back(completed->readout().ratingRow);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, false, false, true}));
    EXPECT_EQ(gameconfig->getAppConfig().levelstarts, 6);

    // Without showratelink the row never comes.
    gameconfig->getAppConfig().showratelink = false;
    for (int win = 7; win <= 9; ++win) {
        winLevel(win);
        ASSERT_TRUE(waitForButtons());
        EXPECT_FALSE(completed->readout().ratingRow) << "win " << win;
    }
}

// Each way on runs its callback once, after the dialog and the level have
// slid away; a second tap while leaving does nothing.
TEST_F(EndFixture, EachButtonLeadsItsWayOnceAfterTheLeaveAnimation) {
    struct Case {
        const char* id;
        bool fromGameOver;
    } cases[] = {{"home", false}, {"level", false}, {"restart", false}, {"nextlevel", false},
                 {"home", true},  {"level", true},  {"restart", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.fromGameOver ? " (game over)" : " (completed)"));
        int home = 0, modes = 0;
        std::vector<std::pair<std::string, int>> restarts, nexts;
        float hudAtCall = 0, boardAtCall = 0;
        auto note = [&] {
            hudAtCall = level->layer(Level::HudContainer)->y;
            boardAtCall = level->layer(Level::BoardContainer)->y;
        };
        for (EndDialog* d : {gameover.get(), completed.get()}) {
            // As the app goes on: the window closes and the level goes, from
            // inside the leave animation's end.
            auto away = [this, d, note] {
                note();
                d->free();
                level->free();
            };
            d->onHome = [&home, away] { ++home, away(); };
            d->onModes = [&modes, away] { ++modes, away(); };
            d->onRestart = [&restarts, away](const std::string& m, int l) { restarts.push_back({m, l}), away(); };
            d->onNext = [&nexts, away](const std::string& m, int l) { nexts.push_back({m, l}), away(); };
        }
        EndDialog* dialog = completed.get();
        if (c.fromGameOver) {
            const int before = lost;
            start(kBoard, -1, 1, 1000000, 9);
            for (int i = 0; i < 400 && lost == before; ++i) step();
            ASSERT_EQ(lost, before + 1);
            advance(700);  // the dialog has dropped in
            dialog = gameover.get();
        } else {
            winLevel(9);
            ASSERT_TRUE(waitForButtons());
        }
        const size_t selects = static_cast<size_t>(plays("select.mp3"));
        const eng::Vec2 at = dialog->readout().buttons.at(c.id);
        tap(at);
        tap(at);
        advance(100);
        EXPECT_EQ(home + modes + restarts.size() + nexts.size(), 0u) << "not before the leave animation";
        advance(400);
        tap(at);
        advance(400);
        EXPECT_EQ(static_cast<size_t>(plays("select.mp3")), selects + 1);
        const std::string id = c.id;
        EXPECT_EQ(home, id == "home" ? 1 : 0);
        EXPECT_EQ(modes, id == "level" ? 1 : 0);
        using Calls = std::vector<std::pair<std::string, int>>;
        const Calls noCall;
        EXPECT_EQ(restarts, id == "restart" ? Calls({{"3", 9}}) : noCall);
        EXPECT_EQ(nexts, id == "nextlevel" ? Calls({{"3", 10}}) : noCall);
        EXPECT_FLOAT_EQ(hudAtCall, 800);
        EXPECT_FLOAT_EQ(boardAtCall, -600);
        EXPECT_EQ(dialog->root()->numChildren(), 0) << "the window has closed";
        EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::None);
    }
}

// Offline, "fb" and "review" show their alerts (fb without a click) and the
// dialog stays open for another choice.
TEST_F(EndFixture, FbAndReviewOfflineShowTheirAlertsAndTheDialogStays) {
    gameconfig->getAppConfig().nagevery = 1;
    winLevel(4);
    ASSERT_TRUE(waitForButtons());
    advance(500);
    auto r = completed->readout();
    ASSERT_TRUE(r.ratingRow);
    const int selects = plays("select.mp3");

    tap(r.buttons.at("fb"));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alerts->current()->title, "Notification");
    EXPECT_EQ(alerts->current()->message, "Internet connectivity is required to go to App's FaceBook Page");
    EXPECT_EQ(alerts->current()->buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(plays("select.mp3"), selects) << "fb makes no click";
    tap(alerts->buttonCentre("OK").value());
    advance(200);
    ASSERT_FALSE(alerts->isOpen());

    // The rating row sits 50 below the last tally row: (0, -113 + 50).
    EXPECT_FLOAT_EQ(r.buttons.at("review").x, 160);
    EXPECT_FLOAT_EQ(r.buttons.at("review").y, 240 - 113 + 50);
    tap({160, 240 - 113 + 50});
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alerts->current()->message, "Internet connectivity is required to Rate and Review App");
    EXPECT_EQ(plays("select.mp3"), selects + 1);
    EXPECT_TRUE(rt.links().takeOpened().empty());
    EXPECT_FLOAT_EQ(level->layer(Level::HudContainer)->y, 0) << "the level has not been left";
    EXPECT_EQ(completed->readout().buttons.size(), r.buttons.size());
    tap(alerts->buttonCentre("OK").value());
    advance(200);

    // Online, fb opens the maker's page.
    testsupport::Loopback online;
    gameconfig->applySettings({{"probe.port", std::to_string(online.port())}});
    gameconfig->getAppConfig().fbpage = "https://fizzlum.example/page";
    tap(r.buttons.at("fb"));
    std::vector<std::string> opened;
    for (int i = 0; i < 400 && opened.empty(); ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        opened = rt.links().takeOpened();
    }
    EXPECT_EQ(opened, std::vector<std::string>{"https://fizzlum.example/page"});
    EXPECT_FALSE(alerts->isOpen());
}

// The completed dialog over a stand-in level with a swap limit and a clock
// and nothing else: a row for each, priced from the level's goals, then the
// closing award. Every award goes to the level in that order and the last
// closes the count; the total saved is the level's own, and the dialog counts
// the level's score up to it.
TEST_F(EndFixture, TheCompletedDialogPricesTheLevelsGoalsAndCountsItsScoreUp) {
    FakeLevel fake(rt.stageRef());
    fake.result = LevelOutcome::Result::Won;
    fake.goalsNow = LevelGoals({10, 30, -1}, 0, 0);
    for (int i = 0; i < 4; ++i) fake.goalsNow.spendMove();
    for (int i = 0; i < 12; ++i) fake.goalsNow.countDown();
    fake.goalsNow.addPoints(2000);
    while (fake.goalsNow.tickScore()) {
    }
    completed->showCompleted(fake);
    EXPECT_EQ(gameconfig->getAppConfig().levelstarts, 1);
    ASSERT_TRUE(waitForButtons());

    const auto r = completed->readout();
    EXPECT_EQ(r.title, "Easy L-4 completed !");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0].label, "Time left 00:00:18");
    EXPECT_EQ(r.rows[0].worth, "+ 1,800");
    EXPECT_EQ(r.rows[1].label, "Moves left X 6");
    EXPECT_EQ(r.rows[1].worth, "+ 900");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"bonus 1800", "bonus 900", "bonus 100", "close awards"}));
    EXPECT_EQ(GameConfig::standing(gameconfig->openLevelMenuStats(), "2", 4).score, 2000 + 2800);

    advance(2000);
    EXPECT_EQ(fake.goalsNow.score(), 2000 + 2800) << "the dialog counted the level's score up";
    EXPECT_EQ(completed->readout().score, "4,800 points.");
    EXPECT_EQ(plays("chaching.mp3"), 1);
}

// The game-over dialog opens only over a lost level; it shows why the level
// was lost and the score as it stood on display, and the way on names the
// level by its mode and number once the level's layers have gone.
TEST_F(EndFixture, TheGameOverDialogShowsTheLossAndRestartsTheLevelItNames) {
    FakeLevel fake(rt.stageRef());
    fake.goalsNow.addPoints(5000);
    fake.goalsNow.tickScore();
    fake.goalsNow.tickScore();
    ASSERT_EQ(fake.goalsNow.score(), 1800);
    for (auto result : {LevelOutcome::Result::Undecided, LevelOutcome::Result::Won}) {
        fake.result = result;
        gameover->showGameOver(fake);
        EXPECT_FALSE(gameover->readout().open) << static_cast<int>(result);
    }
    fake.result = LevelOutcome::Result::Lost;
    fake.message = "You ran out of time.";
    gameover->showGameOver(fake);
    advance(1000);
    auto r = gameover->readout();
    ASSERT_TRUE(r.open);
    EXPECT_EQ(r.message, "You ran out of time.");
    EXPECT_EQ(r.title, "Easy L-4");
    EXPECT_EQ(r.score, "Score : 1,800");
    EXPECT_TRUE(fake.calls.empty()) << "a lost level gets no award";

    std::vector<std::string> ways;
    gameover->onRestart = [&](const std::string& mode, int number) {
        ways.push_back("restart " + mode + " " + std::to_string(number));
        EXPECT_FLOAT_EQ(fake.hud->y, 800) << "the level's HUD has gone first";
        EXPECT_FLOAT_EQ(fake.board->y, -600);
    };
    ASSERT_TRUE(r.buttons.count("restart"));
    tap(r.buttons["restart"]);
    advance(400);
    EXPECT_EQ(ways, (std::vector<std::string>{"restart 2 4"}));
}

}  // namespace

// A promotion that asks for the side screens joins the completed dialog's
// buttons, at (0, 120) from its centre; without one the dialog has none.
TEST_F(EndFixture, TheCompletedDialogShowsAHeldPromotionBelowItsScore) {
    auto cardTitle = [this]() -> std::optional<eng::Vec2> {
        std::function<std::optional<eng::Vec2>(const eng::DisplayObject&)> find =
            [&](const eng::DisplayObject& o) -> std::optional<eng::Vec2> {
            if (o.kind() == eng::Kind::Text && static_cast<const eng::TextObject&>(o).text() == "Balloon Blast")
                return o.localToContent(0, 0);
            if (o.isGroup())
                for (auto& c : static_cast<const eng::Group&>(o).children())
                    if (auto at = find(*c)) return at;
            return std::nullopt;
        };
        return find(*completed->root());
    };
    winLevel(12);
    ASSERT_TRUE(waitForButtons());
    advance(500);
    EXPECT_FALSE(cardTitle()) << "no promotion held";

    const char* key = testsupport::kPromotionKey;
    gameconfig->applySettings({{"promotions.key", key}});
    nlohmann::json record = testsupport::promotionRecord();
    record["show_mainscreen"] = "F";
    gameconfig->assignPromotion({{key, record}});
    gameconfig->getAppConfig().promotions.gotpromotion = true;
    winLevel(12);
    ASSERT_TRUE(waitForButtons());
    advance(500);
    auto at = cardTitle();
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->x, 160, 1e-3);
    EXPECT_NEAR(at->y, 240 + 120 - 30, 1e-3) << "the title sits 30 above the card's centre";
}
