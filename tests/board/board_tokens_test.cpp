// Drawn boards: every token the driver knows, read into a level's lists and
// contents, refused clearly when wrong, and written back the same way.
#include "board/board_tokens.h"

#include <gtest/gtest.h>

#include "level_fixture.h"

using namespace game;

namespace {

// Rows are drawn top first but numbered from the bottom, so the first string is row 5 and ". bm
// c^1" is row 1. Tokens that are blockers are checked through the definition's lists, the rest
// through the preset cells.
TEST(BoardTokens, ReadEveryKindOfCellIntoTheLevelsLists) {
    DrawnBoard b;
    std::string error;
    // A failed parse must stop the test here, since the lookups below index the cells without a
    // bounds check.
    ASSERT_TRUE(parseBoard({"aH bV cW", "dX Z *", "T I -", "en fm:PIE a^3", ". bm c^1"}, b, error)) << error;
    EXPECT_EQ(b.def.boardsize.columns, 3);
    EXPECT_EQ(b.def.boardsize.rows, 5);
    // Cells run up each column in turn. Column 3, row 4 is index 2 * 5 + 4 - 1 = 13 here, while
    // the definition's lists count from one and call it 14.
    auto at = [&](int col, int row) -> const PresetCell& { return b.cells[static_cast<size_t>((col - 1) * 5 + row - 1)]; };
    EXPECT_EQ(at(1, 5).special, Special::Striped);
    EXPECT_EQ(at(1, 5).direction, Direction::Horizontal);
    EXPECT_EQ(at(2, 5).direction, Direction::Vertical);
    EXPECT_EQ(at(3, 5).special, Special::Wrapped);
    EXPECT_EQ(at(1, 4).special, Special::WrappedSpent);
    EXPECT_EQ(at(2, 4).ctypeid, Colour::Bomb);
    EXPECT_EQ(b.def.ing, std::vector<int>{14});       // column 3, row 4
    EXPECT_EQ(b.def.twirl, std::vector<int>{3});      // column 1, row 3
    EXPECT_EQ(b.def.icing, std::vector<int>{8});
    EXPECT_EQ(b.def.blackhole, std::vector<int>{13});
    EXPECT_EQ(b.def.lock, std::vector<int>{2});
    EXPECT_EQ(b.def.mystery, (std::vector<int>{6, 7}));
    // Both "m" cells enter the mystery list, but only the one with a code after the colon has its
    // item set by the parser.
    EXPECT_EQ(at(2, 2).item, MysteryItem::Icing);
    EXPECT_EQ(at(2, 1).item, MysteryItem::None);
    ASSERT_EQ(b.def.jelly.size(), 2u);
    EXPECT_EQ(b.def.jelly[0].cell, 11);
    EXPECT_EQ(b.def.jelly[0].strength, 1);
    EXPECT_EQ(b.def.jelly[1].cell, 12);
    EXPECT_EQ(b.def.jelly[1].strength, 3);
    EXPECT_EQ(at(1, 1).ctypeid, Colour::None);
}

TEST(BoardTokens, BadTokensAreRefusedByRowAndColumn) {
    struct Case {
        std::vector<std::string> rows;
        const char* message;
    } cases[] = {
        {{"a b c", "a b", "a b c"}, "row 2 has 2 cells"},
        {{"a b c", "a q c", "a b c"}, "row 2, column 2: \"q\": unknown content"},
        {{"a b c", "a b Tn", "a b c"}, "only a balloon can be in a net"},
        {{"a b c", "a aVm b", "a b c"}, "only a plain balloon can be a mystery"},
        {{"a b c", "a am:GOLD b", "a b c"}, "unknown mystery item \"GOLD\""},
        {{"a b c", "a a^4 b", "a b c"}, "pulp strength must be 1 to 3"},
        {{"a b c", "a -^1 b", "a b c"}, "a hole has no pulp"},
        {{"a b c", "a aHH b", "a b c"}, "unexpected \"H\""},
        {{"a b", "a b"}, "at least 3 rows"},
        {{"- - -", "- - -", "- - -"}, "no three cells side by side in a row or a column are free of holes"},
        {{"a b - c", "- d e -", "f - a b"}, "no run could ever form"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so an earlier message cannot satisfy a later check.
        DrawnBoard b;
        std::string error;
        EXPECT_FALSE(parseBoard(c.rows, b, error));
        // The expected text is only a fragment of the message. In the last case the longest
        // stretch without a hole is two cells, such as "a b" or "d e".
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(LevelFixture, ADrawnBoardIsPlayedExactlyAsDrawnAndWrittenBackTheSame) {
    const std::vector<std::string> rows = {
        "aH bV cW dX e",
        "Z * T I -",
        "an b^2 c dm:LOCK e",
        "a b c d e^1",
        "b c d e a",
    };
    startDrawn(rows);
    // Compared as text after landing and before any swap, so the rows must use the spelling the
    // level writes.
    EXPECT_EQ(board(), rows);
    // "b^2" gives 2, "e^1" gives 1 and the twirl gives 4.
    EXPECT_EQ(level->goals().pulpTotal(), 2 + 1 + 4);
    // Cell 5 is column 1, row 5: the "aH" at the top left.
    EXPECT_EQ(level->pieceAt(5)->image->file, "candya1.png");
    EXPECT_FLOAT_EQ(level->pieceAt(5)->view->rotation, 90) << "a row-clearing stripe stands turned";
}

}  // namespace
