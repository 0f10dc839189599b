// The level's goals alone, without a board or a screen: the verdict on a
// settled turn by the kind of limit, the clock, the score's count and the
// awards of a won level.
#include "board/model/level_goals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace game;

namespace {

// Points earned and counted up on display, as the level's ticker does.
void earn(LevelGoals& g, int64_t points) {
    g.addPoints(points);
    while (g.tickScore()) {
    }
}

TEST(LevelGoals, TheVerdictOnASettledTurnByKindOfLimit) {
    struct Case {
        const char* what;
        Limits limits;  // swaps, seconds, target
        int swapsSpent, secondsRun;
        int64_t earned, pending;  // counted up on display; still to count
        BoardLeft left;
        TurnVerdict verdict;
    } cases[] = {
        {"no limit, nothing left", {}, 0, 0, 0, 0, {}, TurnVerdict::Won},
        {"popcorn left, no limit", {}, 5, 0, 0, 0, {true, 0, 0}, TurnVerdict::GoesOn},
        {"pulp left", {}, 0, 0, 0, 0, {false, 1, 0}, TurnVerdict::GoesOn},
        {"a net left", {}, 0, 0, 0, 0, {false, 0, 1}, TurnVerdict::GoesOn},
        {"target just reached", {-1, -1, 1000}, 0, 0, 1000, 0, {}, TurnVerdict::Won},
        {"target one short", {-1, -1, 1000}, 0, 0, 999, 0, {}, TurnVerdict::GoesOn},
        {"target reached only in points not yet shown", {-1, -1, 1000}, 0, 0, 0, 5000, {}, TurnVerdict::GoesOn},
        {"a swap left", {2, -1, -1}, 1, 0, 0, 0, {true, 0, 0}, TurnVerdict::GoesOn},
        {"the last swap spent", {2, -1, -1}, 2, 0, 0, 0, {true, 0, 0}, TurnVerdict::OutOfSwaps},
        {"a level of no swaps", {0, -1, -1}, 0, 0, 0, 0, {false, 3, 0}, TurnVerdict::OutOfSwaps},
        {"the last swap meets every objective", {2, -1, -1}, 2, 0, 0, 0, {}, TurnVerdict::Won},
        {"time left", {-1, 3, -1}, 0, 2, 0, 0, {true, 0, 0}, TurnVerdict::GoesOn},
        {"the clock ran out", {-1, 3, -1}, 0, 3, 0, 0, {true, 0, 0}, TurnVerdict::OutOfTime},
        {"swaps and time both spent: the swaps", {1, 1, -1}, 1, 1, 0, 0, {false, 0, 1}, TurnVerdict::OutOfSwaps},
        {"target short with the swaps spent", {1, -1, 500}, 1, 0, 400, 0, {}, TurnVerdict::OutOfSwaps},
    };
    for (const auto& c : cases) {
        LevelGoals g(c.limits, 0, 0);
        for (int i = 0; i < c.swapsSpent; ++i) EXPECT_EQ(g.spendMove(), g.hasMoveLimit()) << c.what;
        for (int i = 0; i < c.secondsRun; ++i) EXPECT_TRUE(g.countDown()) << c.what;
        earn(g, c.earned);
        g.addPoints(c.pending);
        EXPECT_EQ(g.judge(c.left), c.verdict) << c.what;
    }
}

TEST(LevelGoals, ALossSaysWhatRanOut) {
    EXPECT_STREQ(lossMessage(TurnVerdict::OutOfSwaps), "You ran out of swaps.");
    EXPECT_STREQ(lossMessage(TurnVerdict::OutOfTime), "You ran out of time.");
    EXPECT_STREQ(lossMessage(TurnVerdict::Won), "");
    EXPECT_STREQ(lossMessage(TurnVerdict::GoesOn), "");
}

TEST(LevelGoals, ALevelWithoutLimitsCountsNoSwapAndHasNoClock) {
    LevelGoals g({}, 0, 0);
    EXPECT_FALSE(g.hasMoveLimit());
    EXPECT_FALSE(g.hasTimeLimit());
    EXPECT_FALSE(g.hasScoreCap());
    EXPECT_FALSE(g.spendMove());
    EXPECT_EQ(g.movesLeft(), -1) << "no limit stays no limit";
    EXPECT_FALSE(g.countDown());
    EXPECT_EQ(g.secondsLeft(), -1);
}

// The clock shows each second before it goes; at 0 it has run out.
TEST(LevelGoals, TheClockShowsEachSecondThenRunsOut) {
    LevelGoals g({-1, 3, -1}, 0, 0);
    std::vector<int> shown;
    while (auto s = g.countDown()) shown.push_back(*s);
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(g.secondsLeft(), 0);
    EXPECT_FALSE(g.countDown()) << "no second below 0";
    EXPECT_EQ(g.secondsLeft(), 0);

    LevelGoals none({-1, 0, -1}, 0, 0);
    EXPECT_TRUE(none.hasTimeLimit()) << "a limit of 0 seconds is a clock that has run out";
    EXPECT_FALSE(none.countDown());
}

// The shown score closes a fifth of the gap at each tick, rounded up, and
// lands exactly on the total.
TEST(LevelGoals, TheScoreCountsUpAFifthOfTheGapAtATime) {
    LevelGoals g;
    EXPECT_FALSE(g.tickScore()) << "nothing to count";
    g.addPoints(100);
    g.addPoints(50);
    EXPECT_EQ(g.scoreTotal(), 150);
    EXPECT_EQ(g.score(), 0) << "points wait for the ticker";
    std::vector<int64_t> shown;
    while (g.tickScore()) shown.push_back(g.score());
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[0], 30);
    EXPECT_EQ(shown[1], 54);                      // 30 + ceil(120 / 5)
    EXPECT_EQ(shown[2], 54 + 20);                 // 54 + ceil(96 / 5)
    EXPECT_EQ(shown[3], 74 + 16);                 // 74 + ceil(76 / 5)
    EXPECT_EQ(shown.back(), 150);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);
    EXPECT_EQ(g.score(), g.scoreTotal());

    // Points that come while it counts join the same count.
    g.addPoints(7);
    EXPECT_TRUE(g.tickScore());
    EXPECT_EQ(g.score(), 152);
    while (g.tickScore()) {
    }
    EXPECT_EQ(g.score(), 157);
    EXPECT_FALSE(g.awardsClosed());
    g.closeAwards();
    EXPECT_TRUE(g.awardsClosed());
}

// The awards of a won level: what the player had left, each at its price,
// and nothing for an objective or limit the level does not have.
TEST(LevelGoals, TheAwardsOfAWonLevel) {
    LevelGoals g({5, 40, 10000}, 2, 0);
    g.addPulp(3);
    g.addPulp(5);
    g.spendMove();
    g.spendMove();
    for (int i = 0; i < 15; ++i) g.countDown();
    struct Row {
        Award award;
        int64_t count, worth;
    } expected[] = {
        {Award::ScoreReached, 10000, 1000},
        {Award::Pulp, 8, 8 * 250},
        {Award::Popcorn, 2, 2 * 300},
        {Award::TimeLeft, 25, 25 * 100},
        {Award::MovesLeft, 3, 3 * 150},
    };
    for (const auto& e : expected) {
        auto row = g.award(e.award);
        ASSERT_TRUE(row) << static_cast<int>(e.award);
        EXPECT_EQ(row->award, e.award);
        EXPECT_EQ(row->count, e.count) << static_cast<int>(e.award);
        EXPECT_EQ(row->worth, e.worth) << static_cast<int>(e.award);
    }

    LevelGoals bare({}, 0, 0);
    for (Award a : {Award::ScoreReached, Award::Pulp, Award::Popcorn, Award::TimeLeft, Award::MovesLeft})
        EXPECT_FALSE(bare.award(a)) << static_cast<int>(a);

    // A limit spent to nothing still has its row, worth nothing.
    LevelGoals spent({1, 0, -1}, 0, 0);
    spent.spendMove();
    ASSERT_TRUE(spent.award(Award::MovesLeft));
    EXPECT_EQ(spent.award(Award::MovesLeft)->worth, 0);
    ASSERT_TRUE(spent.award(Award::TimeLeft));
    EXPECT_EQ(spent.award(Award::TimeLeft)->worth, 0);
}

// The pulp and net counts a judged turn leaves for the HUD and the driver.
TEST(LevelGoals, AJudgedTurnCountsThePulpClearedAndTheNetsFreed) {
    LevelGoals g({}, 0, 3);
    g.addPulp(6);
    for (int i = 0; i < 3; ++i) g.layNet();
    EXPECT_EQ(g.nets(), 3) << "before any turn: the nets laid";
    EXPECT_EQ(g.pulpCleared(), 0);
    g.judge({false, 4, 2});
    EXPECT_EQ(g.pulpCleared(), 2);
    EXPECT_EQ(g.nets(), 1) << "freed of three";
    // A mystery balloon leaves one more net to free.
    g.layNet();
    g.addNetToFree();
    EXPECT_EQ(g.netsTotal(), 4);
    g.judge({false, 0, 1});
    EXPECT_EQ(g.nets(), 3);
    EXPECT_EQ(g.pulpCleared(), 6);

    // Without nets in its definition a level counts the nets on its board.
    LevelGoals plain({}, 0, 0);
    EXPECT_FALSE(plain.hasNetObjective());
    plain.layNet();
    plain.addNetToFree();
    EXPECT_EQ(plain.judge({false, 0, 1}), TurnVerdict::GoesOn);
    EXPECT_EQ(plain.nets(), 1);
    // Pulp that appears on a level without any counts as it stands.
    EXPECT_EQ(plain.judge({false, 4, 0}), TurnVerdict::GoesOn);
    EXPECT_EQ(plain.pulpCleared(), 4);
}

}  // namespace
