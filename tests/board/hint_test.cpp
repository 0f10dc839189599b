// The idle hint and the reshuffle of a board without a move.
#include <gtest/gtest.h>

#include "level_fixture.h"

using namespace game;

namespace {

TEST_F(LevelFixture, AfterTheIdleDelayTheMoveAndItsTwoPartnersPulse) {
    // The hint delay started with the board's drop, 400 ms before it landed.
    startDrawn({
        "a b d e a",
        "b d e a b",
        "c c a c d",
        "d e b a e",
        "e a d b a",
    });
    const auto& hint = level->hintList();
    advance(4500);
    EXPECT_TRUE(hint.empty());
    advance(300);
    ASSERT_EQ(hint.size(), 3u);
    // Pulsing pieces grow towards 1.5 and come back, the others stay.
    advance(500);
    float s = level->pieceAt(hint[0])->view->xScale;
    EXPECT_GT(s, 1.0f);
    EXPECT_LE(s, 1.5f);
    // The next swap stops it and puts them back to their size.
    std::vector<int> pulsing = hint;
    drag(18, "left");  // the "c" of column 4, row 3 goes next to "c c"
    ASSERT_TRUE(level->getlevelstatus().swapping);
    for (int k : pulsing) EXPECT_FLOAT_EQ(level->pieceAt(k)->view->xScale, 1.0f) << k;
}

TEST_F(LevelFixture, TheFirstCandidateInCellOrderWins) {
    // Two moves: cell 1 ("a", bottom left) can go right to make "a a a" in
    // row 1? Row 1 reads "a b a a c": dragging cell 1 right puts "a" at
    // column 2 beside "a a": that is the first candidate, first direction.
    startDrawn({
        "c d e f b",
        "d e f b c",
        "e f b c d",
        "f b c d e",
        "a b a a c",
    });
    advance(5100);
    const auto& hint = level->hintList();
    ASSERT_EQ(hint.size(), 3u);
    EXPECT_EQ(hint.back(), 1) << "the moved piece is the lowest-numbered cell with a move";
    EXPECT_EQ(hint[0], 11) << "column 3, row 1";
    EXPECT_EQ(hint[1], 16) << "column 4, row 1";
}

TEST_F(LevelFixture, ABoardWithoutAMoveIsReshuffledAndSpecialsStay) {
    // Stripes of three colours that no single swap can line up.
    startDrawn({
        "a b c a b c",
        "c a b c a b",
        "b c aV b c a",
        "a b c a b c",
        "c a b c a b",
        "b c T b c a",
    });
    auto& st = level->getlevelstatus();
    PieceRef special = level->pieceAt(16);  // column 3, row 4
    ASSERT_EQ(special->special, Special::Striped);
    PieceRef plain = level->pieceAt(1);
    advance(5050);
    EXPECT_EQ(st.phase, game::LevelPhase::Reshuffling);
    EXPECT_TRUE(level->hintList().empty());
    advance(1100);
    EXPECT_EQ(st.phase, game::LevelPhase::Playing);
    EXPECT_EQ(level->pieceAt(16), special) << "specials stay in place";
    EXPECT_TRUE(level->cell(13).blockers.twirl) << "so do blocks";
    EXPECT_NE(level->pieceAt(1), plain) << "ordinary balloons are replaced";
    for (int k = 1; k <= 36; ++k) EXPECT_FLOAT_EQ(level->pieceAt(k)->view->xScale, 1.0f) << k;
    bool reshuffleClip = false;
    for (const auto& p : audio.plays) reshuffleClip |= p.file == "reshuffle.mp3";
    EXPECT_TRUE(reshuffleClip);
}

}  // namespace

namespace {

// A turn that settles while the level is away from play starts no idle
// delay; resumeplay starts it when play goes on.
TEST_F(LevelFixture, ResumePlayStartsTheIdleDelayOnASettledBoard) {
    startDrawn({
        "a b d e a",
        "b d e a b",
        "c c a c d",
        "d e b a e",
        "e a d b a",
    });
    drag(18, "left");
    level->getlevelstatus().phase = game::LevelPhase::InOptions;
    ASSERT_TRUE(settle());
    advance(6000);
    ASSERT_TRUE(level->hintList().empty());

    level->resumeplay();  // still away from play: nothing starts
    level->getlevelstatus().phase = game::LevelPhase::Playing;
    advance(5200);
    ASSERT_TRUE(level->hintList().empty());
    level->resumeplay();
    advance(4900);
    EXPECT_TRUE(level->hintList().empty());
    advance(200);
    EXPECT_TRUE(!level->hintList().empty() || level->getlevelstatus().phase == game::LevelPhase::Reshuffling)
        << "the look for a move has run";
}

}  // namespace
