// The level: start, blockers placed where the entry says, the tear-down, the
// swap and its refusals, the scan's marks and specials, and the cascade.
#include <gtest/gtest.h>

#include <set>

#include "level_fixture.h"

using namespace game;

namespace {

// No three of a colour in any row or column.
bool hasRun(const Level& l) {
    for (int col = 1; col <= l.columns(); ++col)
        for (int r = 1; r <= l.rows(); ++r) {
            int k = (col - 1) * l.rows() + r;
            Colour id = l.cell(k).ctypeid;
            if (!isBalloon(id)) continue;
            if (r + 2 <= l.rows() && l.cell(k + 1).ctypeid == id && l.cell(k + 2).ctypeid == id) return true;
            if (col + 2 <= l.columns() && l.cell(k + l.rows()).ctypeid == id && l.cell(k + 2 * l.rows()).ctypeid == id)
                return true;
        }
    return false;
}

LevelDefinition plain(int cols, int rows) {
    LevelDefinition d;
    d.id = "9";
    d.boardsize = {cols, rows};
    return d;
}

// A 5 by 5 board where dragging cell 8 (column 2, row 3: "b") right makes a
// row run of three "b" in row 3.
const std::vector<std::string> kSwapBoard = {
    "a c d e a",
    "c d e a c",
    "a b d b b",
    "d e a c d",
    "e a c d e",
};

TEST_F(LevelFixture, StartLeavesNoRunOfThreeOnAnyBoardSize) {
    for (auto [cols, rows] : {std::pair{3, 3}, {5, 4}, {9, 11}, {12, 7}, {30, 30}}) {
        for (uint32_t seed = 1; seed <= 5; ++seed) {
            rt.random().seed(seed);
            level->jumpstart("3", plain(cols, rows));
            EXPECT_FALSE(hasRun(*level)) << cols << "x" << rows << " seed " << seed;
            EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::Playing);
        }
    }
}

TEST_F(LevelFixture, EntryListsArePlacedWhereTheEntrySays) {
    LevelDefinition d = plain(9, 11);
    d.blackhole = {1, 11};
    d.jelly = {{50, 2}, {51, 3}};
    d.ing = {20};
    d.icing = {30};
    d.twirl = {40};
    d.lock = {60};
    d.mystery = {70};
    d.movesleft = 30;
    d.scorecap = 15000;
    level->jumpstart("4", d);
    const auto& st = level->getlevelstatus();
    EXPECT_TRUE(level->cell(1).isBlackhole);
    EXPECT_EQ(level->cell(11).ctypeid, Colour::Hole);
    EXPECT_FALSE(level->pieceAt(1)->view->hasTouchListener());
    EXPECT_EQ(level->cell(50).set, 2);
    EXPECT_EQ(level->cell(51).set, 3);
    EXPECT_EQ(level->goals().pulpTotal(), 2 + 3 + 4) << "pulp strengths plus four for the twirl";
    EXPECT_EQ(level->cell(20).ctypeid, Colour::Ingredient);
    EXPECT_TRUE(level->cell(20).blockers.ingredient);
    EXPECT_TRUE(level->cell(30).blockers.icing);
    EXPECT_TRUE(level->cell(40).blockers.twirl);
    EXPECT_FALSE(level->pieceAt(40)->view->hasTouchListener());
    EXPECT_TRUE(level->cell(60).blockers.net);
    EXPECT_TRUE(level->pieceAt(60)->net);
    EXPECT_EQ(level->goals().nets(), 1);
    EXPECT_TRUE(level->cell(70).blockers.mystery);
    EXPECT_NE(level->pieceAt(70)->theitem, MysteryItem::None);
    EXPECT_EQ(level->pieceAt(70)->image->file, "candy" + colourId(level->cell(70).ctypeid) + "m.png");
    // Hard mode: fewer swaps, a higher target.
    EXPECT_EQ(level->goals().movesLeft(), 27);
    EXPECT_EQ(level->goals().scoreCap(), 16500);
    EXPECT_EQ(st.levelmodelabel, "Hard");
    auto hud = level->readout().hud;
    EXPECT_EQ(hud["moves"], "27");
    EXPECT_EQ(hud["target"], "16,500");
    EXPECT_EQ(hud["pulp"], "0 of 9");
    EXPECT_EQ(hud["net"], "0 of 1");
    EXPECT_EQ(hud["popcorn"], "0 of 1");
}

TEST_F(LevelFixture, MysteryItemsWithoutPulpOrNetsAreSpecialsAndIcings) {
    LevelDefinition d = plain(9, 11);
    for (int k = 1; k <= 99; k += 2) d.mystery.push_back(k);
    level->jumpstart("3", d);
    std::set<std::string> seen;
    for (int k : d.mystery) seen.insert(mysteryItemCode(level->pieceAt(k)->theitem));
    EXPECT_EQ(seen, (std::set<std::string>{"1", "L", "w", "PIE"}));
}

TEST_F(LevelFixture, FreeDuringTheObjectivesPanelLeavesNothingBehind) {
    int before = rt.stage().numChildren();
    level->jumpstart("3", plain(9, 11));
    int started = rt.stage().numChildren();
    int panelParts = level->layer(Level::ObjectivesPanel)->numChildren();
    advance(200);  // the panel is coming in
    level->free();
    advance(2000);
    EXPECT_EQ(rt.stage().numChildren(), before) << "fresh empty layers only";
    for (auto& g : level->views().all) EXPECT_EQ(g->numChildren(), 0);
    EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::None);
    EXPECT_EQ(rt.tweens().running(), 0u);
    // The next start shows only its own panel.
    level->jumpstart("3", plain(9, 11));
    EXPECT_EQ(level->layer(Level::ObjectivesPanel)->numChildren(), panelParts);
    EXPECT_EQ(rt.stage().numChildren(), started);
}

int countObjects(const eng::DisplayObject& o) {
    int n = 1;
    if (o.isGroup())
        for (const auto& c : static_cast<const eng::Group&>(o).children()) n += countObjects(*c);
    return n;
}

TEST_F(LevelFixture, GlintsAndChipsNeverOutliveTheLevelOrFreezeOnASwap) {
    int empty = countObjects(rt.stage());
    startDrawn({
        "a c d e a",
        "c d e a c",
        "a b^2 d b^1 b^3",
        "d e a c d",
        "e a c d e",
    });
    drag(8, "right");
    advance(200);  // pulp chips and glints are flying
    level->free();
    advance(2000);  // the greeting banner, which is not the level's, has gone too
    EXPECT_EQ(countObjects(rt.stage()), empty) << "the level's effects went with it";

    startDrawn(kSwapBoard);
    drag(8, "right");
    ASSERT_TRUE(settle());
    advance(2000);  // every glint has ended
    int settledCount = countObjects(rt.stage());
    drag(1, "up");  // a swap cancels the board's animations
    ASSERT_TRUE(settle());
    advance(2000);
    EXPECT_EQ(countObjects(rt.stage()), settledCount);
}

TEST_F(LevelFixture, TheCountdownShowsTheFullTimeAtItsFirstTickAndEndsTheLevel) {
    startDrawn(kSwapBoard, -1, 2);
    EXPECT_EQ(level->readout().hud["time"], "00:00");
    advance(500 + 1000 + 50);  // the HUD fades in, then the first tick
    EXPECT_EQ(level->readout().hud["time"], "00:02");
    advance(1000);
    EXPECT_EQ(level->readout().hud["time"], "00:01");
    advance(1000);
    EXPECT_EQ(level->readout().hud["time"], "Expired");
    EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::Lost);
    EXPECT_EQ(level->outcome().message, "You ran out of time.");
}

TEST_F(LevelFixture, ALevelWithoutObjectivesIsWonByTheFirstSettle) {
    startDrawn(kSwapBoard, -1, -1, -1);
    drag(8, "right");
    ASSERT_TRUE(settle());
    EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::Won);
    drag(1, "up");
    EXPECT_FALSE(level->getlevelstatus().swapping) << "no more swaps once it is over";
}

TEST_F(LevelFixture, TheLastSwapWithAnObjectiveOpenLosesTheLevel) {
    startDrawn(kSwapBoard, 1, -1, 1000000);
    drag(8, "right");
    ASSERT_TRUE(settle());
    EXPECT_EQ(level->getlevelstatus().phase, game::LevelPhase::Lost);
    EXPECT_EQ(level->outcome().message, "You ran out of swaps.");
}

// The level ends in a report to its owner, once, and asks its owner for the
// options menu from the options button and the back or menu key, in play only.
TEST_F(LevelFixture, TheLevelReportsItsEndAndTheOptionsRequestToItsOwner) {
    int won = 0, lost = 0;
    std::vector<eng::Ref<eng::Group>> asked;
    level->onWon = [&] { ++won; };
    level->onLost = [&] { ++lost; };
    level->onOptions = [&](const eng::Ref<eng::Group>& button) { asked.push_back(button); };
    auto key = [&](const char* name, eng::KeyPhase phase) { return level->onKey(eng::KeyEvent{name, phase}); };

    startDrawn(kSwapBoard, 1, -1, 1000000);
    touch(50, 70, 50, 70);
    EXPECT_FALSE(key("back", eng::KeyPhase::Down)) << "only the release is the level's";
    EXPECT_TRUE(key("back", eng::KeyPhase::Up));
    EXPECT_TRUE(key("menu", eng::KeyPhase::Up));
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], level->layer(game::Level::OptionsButton));

    drag(8, "right");
    ASSERT_TRUE(settle());
    advance(3000);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(won, 0);
    touch(50, 70, 50, 70);
    EXPECT_TRUE(key("back", eng::KeyPhase::Up)) << "still the level's release, though it opens nothing";
    EXPECT_EQ(asked.size(), 3u) << "no options menu once the level is over";

    startDrawn(kSwapBoard, -1, -1, -1);
    drag(8, "right");
    ASSERT_TRUE(settle());
    advance(3000);
    EXPECT_EQ(won, 1);
    EXPECT_EQ(lost, 1);
    level->free();
    EXPECT_FALSE(key("back", eng::KeyPhase::Up)) << "a freed level hears no key";
}

TEST_F(LevelFixture, DragDistanceDecidesTheSwap) {
    startDrawn(kSwapBoard);
    int b = 8;  // column 2, row 3
    drag(b, "right", 10);
    EXPECT_FALSE(level->getlevelstatus().swapping) << "10 units is no swap";
    drag(b, "right", 11);
    EXPECT_TRUE(level->getlevelstatus().swapping);
    ASSERT_TRUE(settle());
    EXPECT_EQ(level->cascaders(), 1);
}

TEST_F(LevelFixture, EqualDistancesCountAsVertical) {
    startDrawn(kSwapBoard);
    eng::Vec2 p = pieceCentre(8);
    touch(p.x, p.y, p.x + 20, p.y + 20);
    EXPECT_EQ(level->swapDirection(), Direction::Vertical);
}

TEST_F(LevelFixture, SwapsTowardsEdgesHolesBlockersAndNetsAreRefused) {
    startDrawn({
        "a b - c d",
        "bn c T d a",
        "c I a b c",
        "d a b c d",
        "e c d e a",
    });
    struct Case {
        int cell;
        const char* dir;
    } refused[] = {
        {5, "up"},      // the top edge
        {10, "up"},     // the top edge
        {1, "left"},    // the left edge
        {1, "down"},    // the bottom edge
        {10, "right"},  // towards the hole
        {9, "right"},   // towards the twirl
        {7, "up"},      // towards the icing
        {3, "right"},   // towards the icing
        {5, "down"},    // towards the netted balloon
    };
    for (const auto& c : refused) {
        drag(c.cell, c.dir);
        EXPECT_FALSE(level->getlevelstatus().swapping) << c.cell << " " << c.dir;
    }
    // Holes, twirls, icings and netted balloons take no touch at all.
    for (int k : {15, 14, 8, 4}) EXPECT_FALSE(level->pieceAt(k)->view->hasTouchListener()) << k;
    // And a plain balloon next to nothing in the way does swap.
    drag(7, "right");
    EXPECT_TRUE(level->getlevelstatus().swapping);
}

// A piece acts on the end of a touch only when that touch began on it. A drag
// that begins on something that cannot move, or while the board is busy, and
// ends over a balloon that could swap, moves nothing. The tap before each drag
// leaves an earlier touch's start behind, from which the end over the balloon
// would read as a drag.
TEST_F(LevelFixture, ATouchMovesOnlyThePieceItBeganOn) {
    startDrawn({
        "a b - c d",
        "bn c T d a",
        "c I a b c",
        "d a b c d",
        "e c d e a",
    });
    struct Case {
        const char* what;
        int tapped;  // the earlier touch, a tap on a balloon
        int from;
        const char* dir;
    } cases[] = {
        {"from the icing", 3, 8, "right"},
        {"from the twirl", 20, 14, "down"},
        {"from the netted balloon", 1, 4, "right"},
        {"from the hole", 25, 15, "left"},
    };
    for (const auto& c : cases) {
        auto before = board();
        eng::Vec2 p = pieceCentre(c.tapped);
        touch(p.x, p.y, p.x, p.y);
        drag(c.from, c.dir);
        EXPECT_FALSE(level->getlevelstatus().swapping) << c.what;
        ASSERT_TRUE(settle()) << c.what;
        EXPECT_EQ(board(), before) << c.what;
    }

    // A touch that begins on a balloon while a swap runs is ignored, and so is
    // its end once the board has settled, wherever it ends.
    startDrawn(kSwapBoard);
    drag(8, "right");
    ASSERT_TRUE(level->getlevelstatus().swapping);
    eng::Vec2 busy = pieceCentre(1);
    rt.input().queueTouch(eng::TouchPhase::Began, 0, busy.x, busy.y);
    step();
    ASSERT_TRUE(settle());
    auto settled = board();
    eng::Vec2 end = pieceCentre(13);
    rt.input().queueTouch(eng::TouchPhase::Ended, 0, end.x, end.y);
    step();
    EXPECT_FALSE(level->getlevelstatus().swapping) << "the end of a touch begun while the board was busy";
    ASSERT_TRUE(settle());
    EXPECT_EQ(board(), settled);
}

TEST_F(LevelFixture, SwapWithoutARunGoesBackAndCostsNothing) {
    startDrawn(kSwapBoard, 10);
    auto before = board();
    drag(1, "up");  // a and d trade places: no run
    ASSERT_TRUE(settle());
    EXPECT_EQ(board(), before);
    EXPECT_EQ(level->goals().movesLeft(), 10);
    EXPECT_EQ(level->readout().hud["moves"], "10");
    drag(8, "right");
    ASSERT_TRUE(settle());
    EXPECT_EQ(level->goals().movesLeft(), 9);
    EXPECT_EQ(level->readout().hud["moves"], "9");
}

// A swap that makes a run of four leaves a striped balloon where the last
// swapped cell of the line lies in the run, turned the way of the swap; when
// that cell lies outside the run, the four burst without a special.
TEST_F(LevelFixture, ARunOfFourBySwapDirection) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int dragged;
        const char* dir;
        int striped;  // the cell that holds the stripe; 0 for none
        Direction direction;
        const char* image;
        float rotation;
    } cases[] = {
        // Row 4 reads "a b d b b b": the b of column 2 goes right onto column 3.
        {"right into a row",
         {
             "a c d e a c",
             "c d e a c d",
             "a b d b b b",
             "d e a c d e",
             "e a c d e a",
             "c d e a c d",
         },
         10, "right", 16, Direction::Horizontal, "candyb1.png", 90},
        // Column 3, row 5 ("b") goes down onto row 4: row 4 reads "b b b b c".
        {"down into a row",
         {
             "a c b e a",
             "b b d b c",
             "a d e a d",
             "d e a c b",
             "e a c d e",
         },
         15, "down", 14, Direction::Vertical, "candyb1.png", 0},
        // Row 3: "b b b d b": the b at column 5 goes left onto column 4; the
        // last swapped cell of the row, column 5, is outside the run.
        {"left into a row",
         {
             "a c d e a",
             "c d e a c",
             "b b b d b",
             "d e a c d",
             "e a c d e",
         },
         23, "left", 0, Direction::None, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startDrawn(c.rows);
        drag(c.dragged, c.dir);
        advance(400);
        for (int k = 1; k <= level->columns() * level->rows(); ++k) {
            const BoardCell& cell = level->cell(k);
            if (k != c.striped) {
                EXPECT_EQ(cell.special, Special::None) << k;
                continue;
            }
            EXPECT_EQ(cell.special, Special::Striped) << k;
            EXPECT_EQ(cell.candy->direction, c.direction);
            EXPECT_EQ(level->pieceAt(k)->image->file, c.image);
            EXPECT_FLOAT_EQ(level->pieceAt(k)->addrotation, c.rotation);
        }
        ASSERT_TRUE(settle());
        EXPECT_GE(level->cascaders(), 1);
    }
}

TEST_F(LevelFixture, CrossingRunsMakeAWrappedBalloonOnTheSharedCell) {
    // An L: column 3 holds "c" at rows 1 and 2; row 3 holds "c c" at
    // columns 1 and 2; the c dragged into column 3, row 3 completes both.
    startDrawn({
        "a b d e a",
        "b d e a b",
        "c c a c d",
        "d e c b e",
        "e a c d a",
    });
    drag(18, "left");  // column 4, row 3 ("c") goes left onto column 3: row and column runs
    advance(400);
    EXPECT_EQ(level->cell(13).special, Special::Wrapped);
    ASSERT_TRUE(settle());
}

TEST_F(LevelFixture, ATShapeMakesAWrappedBalloonAndBurstsTheOtherFour) {
    startDrawn({
        "a b d e a",
        "b d c a b",
        "e c a c d",
        "d e c b e",
        "a b c d a",
    });
    drag(14, "down");  // column 3: the "c" of row 4 goes down onto row 3
    advance(250);
    const auto& marks = level->marks();
    EXPECT_EQ(marks.at(13), Mark::Wrapped);
    for (int k : {8, 18, 11, 12}) EXPECT_EQ(marks.at(k), Mark::Clear) << k;
    EXPECT_EQ(marks.size(), 5u);
    EXPECT_EQ(level->cell(13).special, Special::Wrapped);
    EXPECT_EQ(level->pieceAt(13)->image->file, "candyc2.png");
    ASSERT_TRUE(settle());
}

TEST_F(LevelFixture, AStripedBalloonChosenAgainBurstsInsteadOfBeingMadeAgain) {
    // A cascade scan of a row that starts with a striped balloon in a run of four.
    startDrawn({
        "a c d e a",
        "c d e a c",
        "bV b b b e",
        "d e a c d",
        "e a c d e",
    });
    ASSERT_TRUE(level->scanboard(false));
    EXPECT_EQ(level->marks().at(3), Mark::Clear) << "the striped balloon's own cell was picked for the stripe";
    for (int k : {8, 13, 18}) EXPECT_EQ(level->marks().at(k), Mark::Clear);
    EXPECT_EQ(level->cell(3).special, Special::None);
    ASSERT_TRUE(settle());
}

TEST_F(LevelFixture, ABlockOfNineOfOneColourBurstsInsteadOfRemakingItselfForEver) {
    // Every cell of a three-by-three block lies on a column run and a row
    // run, so each is marked for a wrapped balloon and nothing is cleared.
    // Made again on the next scan, the block would stand for ever and the
    // turn never end: wrapped balloons picked again burst instead.
    startDrawn({
        "a c d e a",
        "c b b b c",
        "d b b b d",
        "e b b b e",
        "a c d e a",
    });
    const std::vector<int> block{7, 8, 9, 12, 13, 14, 17, 18, 19};
    ASSERT_TRUE(level->scanboard(false));
    for (int k : block) EXPECT_EQ(level->marks().at(k), Mark::Wrapped) << k;
    advance(100);
    for (int k : block) EXPECT_EQ(level->cell(k).special, Special::Wrapped) << k;
    ASSERT_TRUE(settle()) << "the block kept making itself again";
    for (int k : block) EXPECT_NE(level->cell(k).special, Special::Wrapped) << k;
}

TEST_F(LevelFixture, NettedBalloonsInARunLoseOnlyTheirNetsAndReportTwice) {
    // Row 1 holds three netted "f"; the drag makes "b b b" in row 3.
    startDrawn({
        "a c d e a",
        "c d e a c",
        "a b d b b",
        "d e a c d",
        "fn fn fn d e",
    });
    drag(8, "right");
    advance(200);
    auto& st = level->getlevelstatus();
    EXPECT_EQ(st.cascadecount, 3 + 3 * 2) << "the run of three and two completions per net";
    advance(600);  // the nets have fallen; the new balloons have not landed
    for (int k : {1, 6, 11}) {
        EXPECT_FALSE(level->cell(k).blockers.net) << k;
        EXPECT_EQ(level->cell(k).ctypeid, Colour::F) << "keeps its colour and place";
        EXPECT_FALSE(level->pieceAt(k)->net);
        EXPECT_TRUE(level->pieceAt(k)->view->hasTouchListener());
    }
    EXPECT_EQ(st.cascadedone, 6);
    EXPECT_EQ(st.cascadecount, 9);
    ASSERT_TRUE(settle());
}

TEST_F(LevelFixture, MysteryBalloonInARunRevealsItsItem) {
    startDrawn({
        "a c d e a",
        "c d e a c",
        "bm:w b d b e",
        "d e b c d",
        "e a c d e",
    });
    drag(12, "up");
    advance(320);
    EXPECT_EQ(level->cell(3).ctypeid, Colour::Bomb) << "the hidden colour bomb takes the mystery's place";
    EXPECT_FALSE(level->cell(3).blockers.mystery);
    ASSERT_TRUE(settle());
}

TEST_F(LevelFixture, PiecesFallPastHolesAndNewOnesComeFrom400Above) {
    startDrawn({
        "a c d e a",
        "e d e a c",
        "- a d e c",
        "b d e a b",
        "b b c b d",
    });
    PieceRef above = level->pieceAt(4);  // "e" over the hole
    drag(16, "left");                       // row 1 becomes "b b b c d"
    // Wait for the refill.
    for (int i = 0; i < 120 && level->pieceAt(2) != above; ++i) step();
    ASSERT_EQ(level->pieceAt(2), above) << "fell past the hole into row 2";
    EXPECT_LT(level->pieceAt(5)->view->y, level->cellView(5).y - 300) << "new balloons start 400 above";
    ASSERT_TRUE(settle());
    EXPECT_TRUE(level->cell(3).isBlackhole);
    EXPECT_EQ(level->cell(3).ctypeid, Colour::Hole) << "a hole is never filled";
    for (int k = 1; k <= 25; ++k) EXPECT_NE(level->cell(k).ctypeid, Colour::None) << k;
}

TEST_F(LevelFixture, TwoRunsOfThreeWaitForSixLandings) {
    // Trading column 3's "d" (row 3) and "c" (row 4) completes a run in each row.
    startDrawn({
        "a b e a b",
        "d d c b a",
        "c c d a e",
        "e a b c d",
        "b e a d c",
    });
    drag(13, "up");
    advance(200);
    auto& st = level->getlevelstatus();
    EXPECT_EQ(st.cascadecount, 6);
    EXPECT_EQ(level->cascaders(), 2);
    // Rows 3 and 4 of columns 1 to 3 burst; columns 1 to 3 refill.
    std::map<int, PieceRef> bursting;
    for (int k : {3, 4, 8, 9, 13, 14}) bursting[k] = level->pieceAt(k);
    bool landedEarly = false;
    double until = rt.now() + 5000;
    while (st.cascadecount == 6 && rt.now() < until) {
        step();
        // Until the sixth landing the wave waits: some balloon is still falling.
        bool allLanded = true;
        for (int col = 1; col <= 3; ++col)
            for (int r = 3; r <= 5; ++r) {
                const PieceRef& p = level->pieceAt((col - 1) * 5 + r);
                allLanded &= p && p->view->y == p->origy && bursting[(col - 1) * 5 + r] != p;
            }
        if (st.cascadecount == 6 && allLanded && st.cascadedone < 6) landedEarly = true;
    }
    EXPECT_FALSE(landedEarly);
    EXPECT_NE(st.cascadecount, 6) << "the rescan came";
    bool allAtRest = true;
    for (int k = 1; k <= 25; ++k) allAtRest &= level->pieceAt(k)->view->y == level->pieceAt(k)->origy;
    EXPECT_TRUE(allAtRest) << "it came once every piece had landed";
    ASSERT_TRUE(settle());
}

TEST_F(LevelFixture, IngredientsAreCollectedOnlyFromTheBottomRow) {
    startDrawn({
        "a c d e a",
        "c * e a c",
        "a b d b b",
        "d e a c d",
        "* a c d e",
    });
    drag(8, "right");
    ASSERT_TRUE(settle());
    EXPECT_EQ(level->goals().popcornCollected(), 1) << "the bottom one only";
    EXPECT_EQ(level->readout().hud["popcorn"], "1 of 2");
    EXPECT_GE(level->goals().scoreTotal(), 1000 + 150);
}

// A level that goes in the middle of a turn takes the turn with it: none of
// its animations, timers or sounds runs on, and nothing calls into it (the
// sanitizer build reports any call into the level that has gone).
TEST_F(LevelFixture, ALevelDestroyedInTheMiddleOfATurnLeavesNothingRunning) {
    struct Case {
        const char* name;
        double afterSwap;  // ms from the end of the drag
        bool swapping, falling;
    } cases[] = {
        {"while the pair swaps", 50, true, false},
        {"while the run bursts", 300, false, false},
        {"while the new balloons fall", 750, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        level.reset();
        advance(5000);
        size_t tweensBefore = rt.tweens().running(), timersBefore = rt.timers().active();
        int stageBefore = rt.stage().numChildren();

        level = std::make_unique<Level>(rt, gameconfig, kit, keysound, levels);
        int ended = 0, options = 0;
        level->onWon = [&] { ++ended; };
        level->onLost = [&] { ++ended; };
        level->onOptions = [&](const eng::Ref<eng::Group>&) { ++options; };
        startDrawn(kSwapBoard, 5, 60);  // a countdown and the score's ticker repeat
        std::weak_ptr<eng::Group> root = level->root();
        std::weak_ptr<eng::Group> piece = level->pieceAt(8)->view;
        drag(8, "right");
        advance(c.afterSwap);
        ASSERT_FALSE(level->settled()) << "still in the turn";
        ASSERT_EQ(level->getlevelstatus().swapping, c.swapping);
        bool falling = false;
        for (int k = 1; k <= level->columns() * level->rows(); ++k) {
            const PieceRef& p = level->pieceAt(k);
            falling |= p && p->view->y != p->origy;
        }
        ASSERT_EQ(falling, c.falling);
        ASSERT_GT(rt.tweens().running() + rt.timers().active(), tweensBefore + timersBefore);

        level.reset();
        size_t plays = audio.plays.size();
        EXPECT_EQ(rt.timers().active(), timersBefore) << "the level's timers ended with it";
        EXPECT_EQ(root.lock(), nullptr) << "the level's display went with it";
        EXPECT_EQ(piece.lock(), nullptr);
        rt.input().queueKey("back", eng::KeyPhase::Up);  // the level no longer takes keys
        advance(5000);
        // The greeting, which is not the level's, has ended by now too.
        EXPECT_EQ(rt.stage().numChildren(), stageBefore);
        EXPECT_EQ(rt.tweens().running(), tweensBefore);
        EXPECT_EQ(rt.timers().active(), timersBefore);
        EXPECT_EQ(audio.plays.size(), plays) << "no sound of the turn played on";
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(options, 0);
        EXPECT_TRUE(rt.input().backUnhandled());
        rt.input().clearBackUnhandled();
    }
}

}  // namespace
