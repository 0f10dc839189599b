// Specials and blockers: the seven combinations, the blast rules, chains,
// and what bursts do to pulp, twirls, icings, nets and mystery balloons.
#include <gtest/gtest.h>

#include <map>

#include "level_fixture.h"

using namespace game;

namespace {

// A board without runs: the colour of column c, row r (row 1 at the bottom)
// is "abcdef"[(c + 2r) % 6]; `drawn` replaces the token of some cells.
std::vector<std::string> boardWith(int cols, int rows, const std::map<std::pair<int, int>, std::string>& drawn) {
    std::vector<std::string> out;
    for (int r = rows; r >= 1; --r) {
        std::string line;
        for (int c = 1; c <= cols; ++c) {
            auto it = drawn.find({c, r});
            std::string tok = it != drawn.end() ? it->second : std::string(1, "abcdef"[(c + 2 * r) % 6]);
            line += (c > 1 ? " " : "") + tok;
        }
        out.push_back(line);
    }
    return out;
}

char colourAt(int c, int r) { return "abcdef"[(c + 2 * r) % 6]; }
std::string with(int c, int r, const std::string& special) { return std::string(1, colourAt(c, r)) + special; }

struct SpecialsFixture : LevelFixture {
    int cellAt(int c, int r) const { return (c - 1) * level->rows() + r; }
    int countMarked(Mark mark = Mark::Clear) const {
        int n = 0;
        for (const auto& [k, m] : level->marks()) n += m == mark;
        return n;
    }
    int playsOf(const std::string& file) const {
        int n = 0;
        for (const auto& p : audio.plays) n += p.file == file;
        return n;
    }
};

TEST_F(SpecialsFixture, EachCombinationMarksItsAreaAndCountsAMove) {
    struct Case {
        const char* name;
        std::string origin, destination;  // tokens at (3,4) and (4,4); the drag goes right from (3,4)
        double wait;                      // until its resolve has run
        int marked;                       // cells marked "x" by then
        int64_t score;
    } cases[] = {
        // Column 4 and row 4: 13 cells, two specials' bursts.
        {"striped and striped", with(3, 4, "V"), with(4, 4, "H"), 200, 13, 13 * 50 + 2 * 1000},
        // Rows 3 to 5 and columns 3 to 5 of a 7 by 7 board: 33 cells.
        {"striped and wrapped", with(3, 4, "V"), with(4, 4, "W"), 200, 33, 33 * 50 + 2 * 1000},
        // The square of 7 by 7 around the origin (3, 4): columns 1 to 6 of the board.
        {"wrapped and wrapped", with(3, 4, "W"), with(4, 4, "W"), 700, 42, 42 * 50 + 1000},
        {"bomb and bomb", "Z", "Z", 700, 49, 49 * 50 + 2 * 1000},
        // The bomb moves to (4, 4) and the striped "a" to (3, 4); every "a"
        // (columns 2, 3, 4 and 6) turns striped and clears its column, and
        // the bomb goes with them: seven stripes and the bomb burst.
        {"bomb and striped", "Z", with(4, 4, "V"), 700, 28, 28 * 50 + 8 * 1000},
        // The seven "a" balloons fly into the bomb.
        {"bomb and balloon", "Z", with(4, 4, ""), 700, 8, 8 * 50 + 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startDrawn(boardWith(7, 7, {{{3, 4}, c.origin}, {{4, 4}, c.destination}}), 10);
        drag(cellAt(3, 4), "right");
        advance(c.wait);
        auto& st = level->getlevelstatus();
        EXPECT_EQ(countMarked(), c.marked);
        EXPECT_EQ(level->goals().scoreTotal(), c.score);
        EXPECT_EQ(level->goals().movesLeft(), 9) << "a combination costs its swap";
        EXPECT_TRUE(st.cascading);
        ASSERT_TRUE(settle());
        level->free();
    }
}

TEST_F(SpecialsFixture, BombAndWrappedTurnsEveryBalloonOfThatColourWrappedAndSetsThemOff) {
    startDrawn(boardWith(7, 7, {{{3, 4}, "Z"}, {{4, 4}, with(4, 4, "W")}}), 10);
    drag(cellAt(3, 4), "right");
    advance(700);
    int once = 0;
    for (int k = 1; k <= 49; ++k) once += level->cell(k).special == Special::WrappedSpent;
    EXPECT_EQ(once, 7) << "every 'a' has burst once and waits for its second burst";
    EXPECT_EQ(level->cascaders(), 1 + 7);
    ASSERT_TRUE(settle());
    for (int k = 1; k <= 49; ++k) EXPECT_NE(level->cell(k).special, Special::WrappedSpent) << k;
}

TEST_F(SpecialsFixture, BombAndBalloonSetsOffTheStripedBalloonsOfThatColour) {
    // Column 2, row 2 holds an "a": make it a row-clearing striped balloon.
    startDrawn(boardWith(7, 7, {{{3, 4}, "Z"}, {{4, 4}, with(4, 4, "")}, {{2, 2}, with(2, 2, "H")}}), 10);
    drag(cellAt(3, 4), "right");
    advance(700);
    for (int c = 1; c <= 7; ++c) EXPECT_EQ(level->marks().count(cellAt(c, 2)), 1u) << "row 2, column " << c;
}

TEST_F(SpecialsFixture, ARowBlastHitsOneIcingItselfAndNeverBombsIngredientsOrHoles) {
    // Row 2: a striped balloon in a run of three, then three icings, then a
    // bomb, Popcorn, a hole and a netted balloon.
    startDrawn({
        "b c d e f a b c d e f",
        "aH a a I I I b Z * - cn",
        "c d e f a b c d e f a",
    });
    ASSERT_TRUE(level->scanboard(false));
    const auto& m = level->marks();
    auto marked = [&](int c) { return m.count(cellAt(c, 2)) && m.at(cellAt(c, 2)) == Mark::Clear; };
    EXPECT_TRUE(marked(4)) << "the leftmost icing, by the blast";
    EXPECT_FALSE(marked(5)) << "the middle icing stays";
    EXPECT_TRUE(marked(6)) << "the rightmost icing, by the cleared balloon beside it";
    EXPECT_TRUE(marked(7));
    EXPECT_FALSE(marked(8)) << "colour bomb";
    EXPECT_FALSE(marked(9)) << "Popcorn";
    EXPECT_FALSE(marked(10)) << "hole";
    EXPECT_TRUE(marked(11));
    EXPECT_EQ(level->cell(cellAt(11, 2)).ctypeid, Colour::C) << "a netted balloon only loses its net";
    EXPECT_EQ(level->pieceAt(cellAt(11, 2))->outtype, Exit::Net);
    EXPECT_EQ(playsOf("wrapper.mp3"), 2) << "each outer icing is hit once by the balloon beside it";
    ASSERT_TRUE(settle());
    EXPECT_TRUE(level->cell(cellAt(5, 2)).blockers.icing);
}

TEST_F(SpecialsFixture, AColumnBlastHitsTheTopmostTwirlItself) {
    startDrawn({
        "T b c",
        "b T d",
        "T d e",
        "aV b c",
        "a c d",
        "a d e",
    });
    ASSERT_TRUE(level->scanboard(false));
    const auto& m = level->marks();
    EXPECT_EQ(m.count(cellAt(1, 6)), 1u) << "the top twirl";
    EXPECT_EQ(m.count(cellAt(1, 4)), 1u) << "the lower twirl, beside the cleared balloon below it";
    EXPECT_EQ(m.count(cellAt(2, 5)), 1u) << "the twirl of column 2, beside the cleared balloon at (1, 5)";
}

TEST_F(SpecialsFixture, ChainsFireInTheSameResolveAndWrappedBalloonsBurstTwice) {
    startDrawn({
        "b c d e f a b",
        "c d e f a b c",
        "d e f a b c d",
        "aH a a c bV dW e",
    });
    ASSERT_TRUE(level->scanboard(false));
    const auto& m = level->marks();
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(m.count(cellAt(5, r)), 1u) << "the caught stripe's column, row " << r;
    EXPECT_EQ(m.at(cellAt(6, 1)), Mark::None) << "the wrapped balloon stays after its first burst";
    EXPECT_EQ(m.count(cellAt(7, 2)), 1u) << "its up-right neighbour";
    EXPECT_EQ(level->cell(cellAt(6, 1)).special, Special::WrappedSpent);
    PieceRef wrapped = level->pieceAt(cellAt(6, 1));
    EXPECT_FLOAT_EQ(wrapped->view->rotation, 0);
    advance(250);
    EXPECT_FLOAT_EQ(wrapped->view->rotation, 180);
    EXPECT_FLOAT_EQ(wrapped->view->xScale, 1.5f);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(wrapped->view->isAlive()) << "its second burst came with the next scan";
}

TEST_F(SpecialsFixture, PulpLosesALayerAtEachBurstInItsCell) {
    startDrawn({
        "b c d e f",
        "c d e f a",
        "aW^2 a a c b",
    });
    int64_t before = level->goals().scoreTotal();
    ASSERT_TRUE(level->scanboard(false));
    EXPECT_EQ(level->cell(cellAt(1, 1)).set, 1) << "the first burst of the wrapped balloon";
    EXPECT_EQ(level->cellView(cellAt(1, 1)).pulp->fill.color.r, 0.55f);
    EXPECT_GE(level->goals().scoreTotal() - before, 500);
    ASSERT_TRUE(settle());
    EXPECT_EQ(level->cell(cellAt(1, 1)).set, 0) << "the second";
    EXPECT_FLOAT_EQ(level->cellView(cellAt(1, 1)).pulp->fill.color.r, 1);
    EXPECT_FLOAT_EQ(level->cellView(cellAt(1, 1)).pulp->alpha, 0.9f);
}

TEST_F(SpecialsFixture, BlockersBreakAsTheyShould) {
    startDrawn({
        "b c d e f a b",
        "c d e f a b c",
        "a a a T b b b",
        "d e a a a I e",
        "e f b b b I f",
    });
    // Row 3: a twirl beside a run; rows 2 and 1: an icing touched by two runs.
    ASSERT_TRUE(level->scanboard(false));
    EXPECT_EQ(level->marks().at(cellAt(4, 3)), Mark::Clear);
    EXPECT_GE(playsOf("wrapper.mp3"), 2) << "an icing hit by two cleared neighbours sounds twice";
    advance(300);
    EXPECT_EQ(level->cell(cellAt(4, 3)).set, 3) << "a broken twirl leaves pulp of strength 3";
    ASSERT_TRUE(settle());
    EXPECT_FALSE(level->cell(cellAt(4, 3)).blockers.twirl);
}

TEST_F(SpecialsFixture, MysteryBlockersKeepThePulpButANetTakesALayer) {
    startDrawn({
        "b c d e f",
        "c d e f a",
        "am:CRATE^2 a a c b",
        "d e f a c",
        "bm:LOCK^2 b b d e",
    });
    ASSERT_TRUE(level->scanboard(false));
    EXPECT_TRUE(level->cell(cellAt(1, 3)).blockers.twirl);
    EXPECT_EQ(level->cell(cellAt(1, 3)).set, 2) << "a revealed twirl leaves the pulp alone";
    EXPECT_TRUE(level->cell(cellAt(1, 1)).blockers.net);
    EXPECT_EQ(level->cell(cellAt(1, 1)).set, 1) << "a revealed net takes a layer";
    EXPECT_EQ(level->goals().netsTotal(), 1);
    ASSERT_TRUE(settle());
}

}  // namespace

namespace {

TEST_F(SpecialsFixture, AWonLevelFiresItsSpecialsBeforeItCompletes) {
    // No target and nothing else to do: the first settle wins, and the
    // striped balloon left on the board fires first.
    startDrawn(boardWith(5, 5, {{{1, 5}, "cH"}, {{2, 3}, "b"}, {{4, 3}, "b"}, {{5, 3}, "b"}}), -1, -1, -1);
    drag(cellAt(2, 3), "right");
    ASSERT_TRUE(settle());
    auto& st = level->getlevelstatus();
    EXPECT_EQ(st.phase, game::LevelPhase::Won);
    for (int k = 1; k <= 25; ++k) EXPECT_EQ(level->cell(k).special, Special::None) << k;
    EXPECT_GE(level->goals().scoreTotal(), 3 * 50 + 5 * 50 + 1000) << "the run, the striped row and the stripe's own burst";
}

}  // namespace
