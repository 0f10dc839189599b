// The board model's turn alone: the waves a scan and the refill make until a
// scan finds nothing, what a settled board holds of the objectives, and the
// specials a won board's sweep sets off.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "model_fixture.h"

using namespace game;
using model_test::boardOf;
using model_test::markedCells;

namespace {

// The turn's events in order, and the cells the bursts and refill touched.
struct TurnLog : BoardEvents {
    std::vector<std::string> turn;  // "wave N", "ended" or "ended unjudged"
    std::vector<int> collected, burstWrapped, entered;
    void waveEnded(int wave) override { turn.push_back("wave " + std::to_string(wave)); }
    void cascadeEnded(bool judged) override { turn.push_back(judged ? "ended" : "ended unjudged"); }
    void ingredientCollected(int cell) override { collected.push_back(cell); }
    void wrappedBurst(int cell, bool first) override {
        if (first) burstWrapped.push_back(cell);
    }
    void pieceEntered(int cell) override { entered.push_back(cell); }
};

// The refill's new pieces, given the colours a test wants instead of the
// drawn ones (cells in the order they entered).
void repaint(BoardModel& b, const std::vector<int>& cells, const std::string& codes) {
    ASSERT_EQ(cells.size(), codes.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        BoardCell& c = b.cell(cells[i]);
        c.ctypeid = c.candy->ctypeid = colourFromCode(codes[i]);
    }
}

// One scan, as the turn's first after a refill: what it tells, how much the
// turn has set off, and what it collects.
TEST(BoardModelTurn, AScanEndsAWaveOrTheTurn) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool resolveOnly;
        bool afterCombo;  // a combination went off earlier in the turn
        bool resolved;
        std::vector<std::string> told;
        int cascaders;
        int collected;  // ingredients brought down
    } cases[] = {
        {"nothing to find: the turn is over and judged",
         {"a b c", "b c a", "c a b"}, false, false, false, {"ended"}, 0, 0},
        {"a resolve with nothing marked: over, not judged",
         {"a a a", "b c d", "c d b"}, true, false, false, {"ended unjudged"}, 0, 0},
        {"a run: the first wave", {"c d b", "d b c", "a a a"}, false, false, true, {"wave 1"}, 1, 0},
        {"a run each way: two lines count", {"a d e", "a c d", "a a a"}, false, false, true, {"wave 1"}, 2, 0},
        {"an ingredient at the bottom waits while the turn has made nothing",
         {"a b c", "b c a", "* a b"}, false, false, false, {"ended"}, 0, 0},
        {"an ingredient at the bottom comes down once the turn has made something",
         {"c c c", "b d a", "* a b"}, false, false, true, {"wave 1"}, 1, 1},
        {"after a combination an ingredient collected alone makes a wave",
         {"a b c", "b c a", "* a b"}, true, true, true, {"wave 1"}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardModel b = boardOf(c.rows);
        if (c.afterCombo) b.countCombo();
        TurnLog log;
        EXPECT_EQ(b.scanWave(c.resolveOnly, log), c.resolved);
        EXPECT_EQ(log.turn, c.told);
        EXPECT_EQ(b.cascaders(), c.cascaders);
        EXPECT_EQ(b.wave(), c.resolved ? 1 : 0);
        EXPECT_EQ(static_cast<int>(log.collected.size()), c.collected);
        EXPECT_TRUE(b.cascadeScan()) << "every scan after the first is a cascade's";
    }
}

// Only the scan right after a swap lets the swapped cell take its run's
// special; every scan after it is a cascade's, where the first cell of the
// run takes it.
TEST(BoardModelTurn, TheSwapsScanThenTheCascades) {
    const std::vector<std::string> before = {"c d e c d", "d e b d e", "b b c b a"};
    const std::vector<std::string> swapped = {"c d e c d", "d e c d e", "b b b b a"};
    BoardModel b = boardOf(before);
    b.startTurn();
    const int low = b.indexOf(3, 1), high = b.indexOf(3, 2);
    BoardPieceRef c = b.cell(low).candy, bee = b.cell(high).candy;
    b.setSwapDirection(Direction::Vertical);
    b.swapPieces(low, bee, high, c);
    EXPECT_FALSE(b.cascadeScan());
    TurnLog log;
    ASSERT_TRUE(b.scanWave(false, log));
    EXPECT_TRUE(b.cascadeScan());
    EXPECT_EQ(b.cell(low).special, Special::Striped) << "the swapped cell takes the stripe";
    EXPECT_EQ(b.cell(low).candy->direction, Direction::Vertical);
    EXPECT_EQ(b.cell(b.indexOf(1, 1)).ctypeid, Colour::None);

    BoardModel cascade = boardOf(swapped);
    ASSERT_TRUE(cascade.scanWave(false, log));
    EXPECT_EQ(cascade.cell(cascade.indexOf(1, 1)).special, Special::Striped) << "the run's first cell takes it";
    EXPECT_EQ(cascade.cell(low).ctypeid, Colour::None);
    EXPECT_EQ(log.turn, (std::vector<std::string>{"wave 1", "wave 1"}));
}

// The first wave's fall lines up a second: the b's of the middle row drop
// beside the b at the bottom right. With new pieces that make nothing, the
// second wave's fall settles the board.
TEST(BoardModelTurn, AWaveWhoseFallMakesASecondThenTheTurnEnds) {
    BoardModel b = boardOf({
        "c d e f",
        "d b b e",
        "a a a b",
    });
    eng::Random rnd(1);
    TurnLog log;
    b.startTurn();
    ASSERT_TRUE(b.scanWave(false, log));
    b.refill(log, rnd);
    EXPECT_EQ(log.entered, (std::vector<int>{3, 6, 9})) << "a new piece on top of each emptied column";
    repaint(b, log.entered, "abc");
    for (int col : {2, 3, 4}) EXPECT_EQ(b.cell(b.indexOf(col, 1)).ctypeid, Colour::B) << col;
    log.entered.clear();
    ASSERT_TRUE(b.scanWave(false, log));
    b.refill(log, rnd);
    EXPECT_EQ(log.entered, (std::vector<int>{6, 9, 12}));
    repaint(b, log.entered, "dea");
    EXPECT_FALSE(b.scanWave(false, log));
    EXPECT_EQ(log.turn, (std::vector<std::string>{"wave 1", "wave 2", "ended"}));
    EXPECT_EQ(b.wave(), 2);
    EXPECT_EQ(b.cascaders(), 2);
}

// A whole cascade on its own, whatever the new pieces drawn: wave after
// wave, in order, ending once, on a full board with no run left.
TEST(BoardModelTurn, ACascadeGoesWaveByWaveUntilAScanFindsNothing) {
    for (uint32_t seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        BoardModel b = boardOf({
            "c d e f",
            "d b b e",
            "a a a b",
        });
        eng::Random rnd(seed);
        TurnLog log;
        b.startTurn();
        const int waves = b.cascade(log, rnd);
        ASSERT_GE(waves, 2) << "the first wave's fall makes a second";
        ASSERT_EQ(static_cast<int>(log.turn.size()), waves + 1);
        for (int w = 1; w <= waves; ++w) EXPECT_EQ(log.turn[static_cast<size_t>(w - 1)], "wave " + std::to_string(w));
        EXPECT_EQ(log.turn.back(), "ended");
        EXPECT_EQ(b.wave(), waves);
        EXPECT_GE(b.cascaders(), waves);
        for (const auto& c : b.cells()) EXPECT_NE(c.ctypeid, Colour::None) << "cell " << c.index << " left empty";
        BoardModel after = b;
        EXPECT_EQ(after.markRuns(true), 0) << "the settled board holds no run";
    }
}

TEST(BoardModelTurn, WhatASettledBoardStillHolds) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::map<int, int> pulp;  // cell, strength
        bool popcorn;
        int pulpLeft, nets;
    } cases[] = {
        {"nothing", {"a b", "b a"}, {}, false, 0, 0},
        {"an ingredient anywhere", {"a *", "b a"}, {}, true, 0, 0},
        {"pulp of each strength adds up", {"a b", "b a"}, {{1, 1}, {2, 3}, {4, 2}}, false, 6, 0},
        {"a twirl is four of pulp", {"T b", "b T"}, {}, false, 8, 0},
        {"a twirl over pulp counts both", {"T b", "b a"}, {{2, 2}}, false, 6, 0},
        {"balloons in nets", {"an b", "bn an"}, {}, false, 0, 3},
        {"an icing or a hole is no objective", {"I -", "b a"}, {}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardModel b = boardOf(c.rows);
        for (auto [k, strength] : c.pulp) b.placePulp(k, strength);
        const BoardLeft left = b.left();
        EXPECT_EQ(left.popcorn, c.popcorn);
        EXPECT_EQ(left.pulp, c.pulpLeft);
        EXPECT_EQ(left.nets, c.nets);
    }
}

// A won board's sweep marks every special left to go: a striped or wrapped
// balloon is marked to clear (the resolve sets it off), a colour bomb bursts
// like a wrapped balloon at once, taking its neighbours, and itself goes on
// the resolve's second burst. Plain balloons away from a bomb stay.
TEST(BoardModelTurn, TheSweepFiresEverySpecialLeft) {
    BoardModel b = boardOf({
        "a b c Z",
        "b aV c d",
        "c d bW b",
    });
    const int striped = b.indexOf(2, 2), wrapped = b.indexOf(3, 1), bomb = b.indexOf(4, 3);
    TurnLog log;
    ASSERT_TRUE(b.sweepSpecials(log));
    const std::vector<int> expected = [&] {
        std::vector<int> v = {striped, wrapped, b.indexOf(3, 3), b.indexOf(3, 2), b.indexOf(4, 2)};
        std::sort(v.begin(), v.end());
        return v;
    }();
    EXPECT_EQ(markedCells(b, Mark::Clear), expected);
    EXPECT_EQ(log.burstWrapped, std::vector<int>{bomb});
    EXPECT_EQ(b.cell(bomb).special, Special::WrappedSpent) << "the bomb waits for its second burst";
    EXPECT_EQ(b.cell(striped).candy->wasspecial, SpentAs::Striped);
    EXPECT_EQ(b.cell(wrapped).candy->wasspecial, SpentAs::Wrapped);
    EXPECT_EQ(b.cell(bomb).candy->wasspecial, SpentAs::Bomb);
    for (int k : {striped, wrapped, bomb}) EXPECT_EQ(b.cell(k).ctypeid, Colour::None) << k;
    EXPECT_EQ(b.cell(b.indexOf(1, 1)).ctypeid, Colour::C);

    BoardModel plain = boardOf({"a b", "b a"});
    EXPECT_FALSE(plain.sweepSpecials(log));
    EXPECT_TRUE(plain.marks().empty());
}

}  // namespace
