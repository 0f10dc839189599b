// The board model alone: swaps, the refill with a seeded Random, the hint
// search and the reshuffle's choice.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model_fixture.h"

using namespace game;
using model_test::boardOf;

namespace {

// canSwipe looks from one cell towards one side. A swap is allowed only when a neighbour exists
// there and both ends hold a free balloon, so cell 1 to 4 fails from both ends: the net on cell 1
// blocks it whichever balloon is dragged.
TEST(BoardModel, SwapsOnlyBetweenFreePiecesOnTheBoard) {
    // Rows top first; cell numbers count up each column from the bottom:
    // column 1 holds cells 1 to 3, column 2 cells 4 to 6 ...
    BoardModel b = boardOf({
        "a b T c",   // cells 3, 6, 9, 12
        "d - e f",   // cells 2, 5, 8, 11
        "an b I a",  // cells 1, 4, 7, 10
    });
    struct Case {
        int cell;
        Side side;
        bool allowed;
        const char* why;
    } cases[] = {
        {2, Side::Up, true, "two free balloons"},
        {12, Side::Down, true, "two free balloons"},
        {11, Side::Left, true, "two free balloons"},
        {1, Side::Right, false, "a netted balloon never moves"},
        {4, Side::Left, false, "nor is swapped onto"},
        {4, Side::Up, false, "a hole"},
        {4, Side::Right, false, "an icing"},
        {6, Side::Right, false, "a twirl"},
        {8, Side::Up, false, "a twirl above"},
        {4, Side::Down, false, "the bottom edge"},
        {12, Side::Up, false, "the top edge"},
        {10, Side::Right, false, "the right edge"},
        {3, Side::Left, false, "the left edge"},
    };
    // All rows fail on this same source line, so the message has to carry the cell and the reason
    // to tell them apart.
    for (const auto& c : cases) EXPECT_EQ(b.canSwipe(c.cell, c.side), c.allowed) << "cell " << c.cell << ": " << c.why;
}

TEST(BoardModel, ASwapMovesPiecesAndContentAndFlagsBothCells) {
    BoardModel b = boardOf({
        "a b c",
        "d eW f",
        "a b c",
    });
    // Both pieces are fetched before the swap, so the checks below can follow each object by
    // identity and not just by colour.
    BoardPieceRef left = b.cell(2).candy, middle = b.cell(5).candy;
    // Each cell is followed by the piece it is to receive: cell 2 gets the piece from cell 5 and
    // cell 5 the one from cell 2.
    b.swapPieces(2, middle, 5, left);
    EXPECT_EQ(b.cell(2).candy, middle);
    // The cell keeps its own copy of colour and special beside the piece, so a swap has to move
    // both. Otherwise the cell would still describe the balloon that left.
    EXPECT_EQ(b.cell(2).ctypeid, Colour::E);
    EXPECT_EQ(b.cell(2).special, Special::Wrapped);
    EXPECT_EQ(b.cell(5).ctypeid, Colour::D);
    EXPECT_EQ(b.cell(5).special, Special::None);
    // A piece also knows its cell, and that index must follow it to the new place.
    EXPECT_EQ(middle->index, 2);
    EXPECT_EQ(left->index, 5);
    EXPECT_TRUE(b.cell(2).currentmove && b.cell(5).currentmove);
}

// Records what the refill tells, in order.
struct Recorder : BoardEvents {
    std::vector<std::string> told;
    void pieceFell(int from, int to) override { told.push_back("fell " + std::to_string(from) + ">" + std::to_string(to)); }
    void pieceEntered(int cell) override { told.push_back("entered " + std::to_string(cell)); }
};

// Works on two columns with different gaps. Each column is finished before the next: its pieces
// fall, lowest first, and then new ones enter the cells left empty at the top, from the bottom up.
TEST(BoardModel, TheRefillDropsPiecesPastGapsAndDrawsNewOnesFromTheSharedRandom) {
    BoardModel b = boardOf({
        "d b",  // cells 4, 8
        ". c",  // cells 3, 7
        "d .",  // cells 2, 6
        ". e",  // cells 1, 5
    });
    BoardPieceRef lower = b.cell(2).candy, upper = b.cell(4).candy;
    // A seed whose first draw is "d": the new piece on cell 3 lands on the
    // two fallen "d" and may make a run (the next scan finds it).
    uint32_t seed = 1;
    while (eng::Random(seed).random(kBalloonColours) != 4) ++seed;
    Recorder events;
    eng::Random rnd(seed);
    b.refill(events, rnd);
    // In column 1 the piece on cell 2 falls to 1, which frees 2 for the piece on 4, and cells 3
    // and 4 are filled anew. In column 2 the "e" on cell 5 already rests on the bottom, so nothing
    // is told about it.
    EXPECT_EQ(events.told, (std::vector<std::string>{"fell 2>1", "fell 4>2", "entered 3", "entered 4", "fell 7>6",
                                                     "fell 8>7", "entered 8"}));
    // The fallen pieces are the same objects as before, not new ones of the same colour.
    EXPECT_EQ(b.cell(1).candy, lower);
    EXPECT_EQ(lower->index, 1);
    EXPECT_EQ(b.cell(2).candy, upper);
    EXPECT_EQ(b.cell(2).ctypeid, Colour::D);
    EXPECT_EQ(b.cell(6).ctypeid, Colour::C);
    EXPECT_EQ(b.cell(7).ctypeid, Colour::B);
    // Cells 1 and 2 already hold "d", so this third one completes a vertical run. The refill must
    // let it stand and not draw again.
    EXPECT_EQ(b.cell(3).ctypeid, Colour::D) << "a refill's colour is any of the six";
    // The new pieces take the draws of the Random it was given, in cell order.
    eng::Random same(seed);
    // Replays the seed beside the refill. One draw too many or too few for any new piece would
    // shift the colours expected on the cells after it.
    for (int k : {3, 4, 8}) {
        Colour drawn = balloonColour(same.random(kBalloonColours));
        EXPECT_EQ(b.cell(k).ctypeid, drawn) << k;
        // Stops the test here if the cell is empty, since the next lines look inside the piece.
        ASSERT_TRUE(b.cell(k).candy) << k;
        EXPECT_EQ(b.cell(k).candy->ctypeid, drawn) << k;
        EXPECT_EQ(b.cell(k).candy->index, k);
    }
    for (int k = 1; k <= b.size(); ++k) EXPECT_NE(b.cell(k).ctypeid, Colour::None) << k;
}

// drawColour is called many times for one cell and the colours are gathered in a set, which shows
// both what is kept out and what can still come up. The fixed seed makes the outcome repeatable.
TEST(BoardModel, ANewColourNeverCompletesARunWithItsNeighbours) {
    // Cell 7 (column 3, row 1) has "a a" to its left and "b b" above it.
    BoardModel b = boardOf({
        "c d b",
        "d c b",
        "a a .",
    });
    eng::Random rnd(7);
    std::set<Colour> seen;
    for (int i = 0; i < 200; ++i) seen.insert(b.drawColour(7, false, rnd));
    EXPECT_FALSE(seen.count(Colour::A));
    EXPECT_FALSE(seen.count(Colour::B));
    // Exactly c, d, e and f remain. A smaller set would mean that colours which complete no run
    // were refused too.
    EXPECT_EQ(seen.size(), 4u);
    seen.clear();
    // With true the neighbours are ignored, so "a" and "b" come back and the set grows from four
    // to six.
    for (int i = 0; i < 200; ++i) seen.insert(b.drawColour(7, true, rnd));
    EXPECT_EQ(seen.size(), 6u) << "any colour when asked for";
}

// The bottom row "a b a a c" is cells 1, 6, 11, 16 and 21. Swapping cells 1 and 6 gives "b a a a
// c", a run of three.
TEST(BoardModel, TheHintFindsTheFirstMoveInCellOrder) {
    BoardModel b = boardOf({
        "c d e f b",
        "d e f b c",
        "e f b c d",
        "f b c d e",
        "a b a a c",
    });
    HintMove move = b.findMove();
    ASSERT_TRUE(move.found());
    // Cell 1 goes right beside "a a" (cells 11 and 16); the moved piece last.
    EXPECT_EQ(move.cells, (std::vector<int>{11, 16, 1}));
}

TEST(BoardModel, WithoutAMoveTheReshuffleTakesOnlyFreeOrdinaryBalloons) {
    // Diagonal stripes of three colours: no single swap lines up three.
    BoardModel b = boardOf({
        "a b c a b cm",
        "c a b c a b",
        "b c aV b c a",
        "a b c a b c",
        "c a b c a b",
        "bn c T b c a",
    });
    // The precondition of the case: the board must really be without a move, even with the four
    // odd cells set into the stripes.
    EXPECT_FALSE(b.findMove().found());
    std::vector<int> expected;
    const int mystery = b.indexOf(6, 6), striped = b.indexOf(3, 4), netted = b.indexOf(1, 1), twirl = b.indexOf(3, 1);
    // Leaves 32 of the 36 cells, in ascending order. The vectors are compared element by element,
    // so the order of reshuffleCells is checked as well.
    for (int k = 1; k <= b.size(); ++k)
        if (k != mystery && k != striped && k != netted && k != twirl) expected.push_back(k);
    EXPECT_EQ(b.reshuffleCells(), expected);
}

// Reshuffles the same cell a hundred times over, so each round starts from the piece the last one
// left. The neighbours stay as they are, which keeps "a" and "b" barred throughout.
TEST(BoardModel, AReshuffledCellTakesANewPieceThatMakesNoRun) {
    BoardModel b = boardOf({
        "c d b",
        "d c b",
        "a a e",  // cell 7 has "a a" to its left and "b b" above it
    });
    BoardEvents plain;
    eng::Random rnd(11);
    for (int i = 0; i < 100; ++i) {
        // Holding the old piece keeps it alive, so a new piece cannot come to lie at the same
        // address and pass for the old one.
        BoardPieceRef old = b.cell(7).candy;
        BoardPieceRef p = b.reshuffleCell(7, plain, rnd);
        ASSERT_NE(p, old);
        EXPECT_EQ(b.cell(7).candy, p);
        EXPECT_EQ(p->index, 7);
        EXPECT_EQ(p->ctypeid, b.cell(7).ctypeid);
        EXPECT_NE(p->ctypeid, Colour::A);
        EXPECT_NE(p->ctypeid, Colour::B);
    }
}

// Applies one builder to each cell of a full board, then compares all nine cells with a table.
// Builders that need a new piece get it from the caller's make; the net, the hole and the emptying
// take none.
TEST(BoardModel, EachBuilderPutsItsContentOnItsCell) {
    BoardModel b = boardOf({"a b c", "b c a", "c a b"});
    auto make = [] { return std::make_shared<BoardPiece>(); };
    b.placeIngredient(1, make);
    // The flag picks the kind of block: true gives a twirl, false an icing.
    b.placeBlock(2, true, make);
    b.placeBlock(3, false, make);
    EXPECT_TRUE(b.placeNet(4));
    b.placeHole(5);
    b.placeMystery(6, MysteryItem::Net, make);
    b.placeSpecial(7, Special::Bomb, Direction::None, make);
    b.placeSpecial(8, Special::Striped, Direction::Horizontal, make);
    b.emptyCell(9);
    // A net needs a piece to hold, so placeNet reports false on the cell just emptied and leaves
    // it without a net.
    EXPECT_FALSE(b.placeNet(9)) << "no piece to hold";
    struct Case {
        int cell;
        Colour colour;
        Special special;
        Blockers blockers;
    } cases[] = {
        {1, Colour::Ingredient, Special::None, {.ingredient = true}},
        {2, Colour::Block, Special::None, {.twirl = true}},
        {3, Colour::Block, Special::None, {.icing = true}},
        {4, Colour::A, Special::None, {.net = true}},
        {5, Colour::Hole, Special::None, {}},
        {6, Colour::B, Special::None, {.mystery = true}},
        {7, Colour::Bomb, Special::Bomb, {}},
        {8, Colour::A, Special::Striped, {}},
        {9, Colour::None, Special::None, {}},
    };
    for (const auto& c : cases) {
        const BoardCell& cell = b.cell(c.cell);
        EXPECT_EQ(cell.ctypeid, c.colour) << c.cell;
        EXPECT_EQ(cell.special, c.special) << c.cell;
        EXPECT_TRUE(cell.blockers == c.blockers) << c.cell;
        EXPECT_EQ(cell.isBlackhole, c.cell == 5) << c.cell;
        EXPECT_EQ(cell.candy == nullptr, c.cell == 9) << c.cell;
        // Cell 9 has no piece to look into, and the piece over the hole on cell 5 is checked by
        // itself below.
        if (cell.candy && c.cell != 5) {
            EXPECT_EQ(cell.candy->index, c.cell);
            EXPECT_EQ(cell.candy->ctypeid, c.colour) << c.cell;
            EXPECT_TRUE(cell.candy->blockers == c.blockers) << c.cell;
        }
    }
    EXPECT_EQ(b.cell(6).candy->theitem, MysteryItem::Net);
    EXPECT_EQ(b.cell(8).candy->direction, Direction::Horizontal);
    EXPECT_EQ(b.cell(5).candy->ctypeid, Colour::Hole) << "the piece over a hole is a hole too";
}

TEST(BoardModel, CodesReadBackAsTheyAreWritten) {
    // Starts at 1 to pass over None, which is what an unknown code reads as. The loop relies on
    // the colours being numbered without gaps up to Hole.
    for (int i = 1; i <= static_cast<int>(Colour::Hole); ++i) {
        Colour c = static_cast<Colour>(i);
        EXPECT_EQ(colourFromCode(colourCode(c)), c) << colourCode(c);
    }
    EXPECT_EQ(colourId(Colour::None), "");
    EXPECT_EQ(colourFromCode('q'), Colour::None);
    for (const char* code : {"1", "L", "w", "PIE", "CRATE", "LOCK"}) {
        MysteryItem item = MysteryItem::None;
        // The item comes back through the second argument and the result says whether the code was
        // known. The code is only written back after a successful read.
        ASSERT_TRUE(mysteryItemFromCode(code, item)) << code;
        EXPECT_STREQ(mysteryItemCode(item), code);
    }
    MysteryItem item = MysteryItem::None;
    EXPECT_FALSE(mysteryItemFromCode("", item));
    // Codes are matched by case: "PIE" is read above, "pie" is refused.
    EXPECT_FALSE(mysteryItemFromCode("pie", item));
}

}  // namespace

// worth only tells the price, while award also adds it to the board's count. The running total
// after the first three rows is 50, 1050, 2050, so an award that is not added shows up at its own
// row.
TEST(BoardModel, EachAwardIsWorthItsPointsAndTheBoardCountsThemAll) {
    const struct {
        BoardAward award;
        int64_t points;
    } table[] = {
        {BoardAward::Clear, 50},       {BoardAward::SpecialMade, 1000}, {BoardAward::SpecialSpent, 1000},
        {BoardAward::Ingredient, 1000}, {BoardAward::PulpHit, 500},      {BoardAward::NetFreed, 150},
        {BoardAward::MysterySpecial, 100},
    };
    BoardModel board;
    board.reset(3, 3);
    int64_t total = 0;
    for (const auto& row : table) {
        EXPECT_EQ(BoardModel::worth(row.award), row.points) << static_cast<int>(row.award);
        EXPECT_EQ(board.award(row.award), row.points) << static_cast<int>(row.award);
        total += row.points;
        EXPECT_EQ(board.points(), total);
    }
    // A new board starts from nothing.
    board.reset(3, 3);
    EXPECT_EQ(board.points(), 0);
}

// The three specials pay the same 100 as the MysterySpecial award; the blockers pay nothing.
TEST(BoardModel, OnlyAMysterySpecialEarnsPointsWhenItOpens) {
    const struct {
        MysteryItem item;
        int64_t points;
    } table[] = {
        {MysteryItem::Striped, 100}, {MysteryItem::Wrapped, 100}, {MysteryItem::Bomb, 100},
        {MysteryItem::Icing, 0},     {MysteryItem::Twirl, 0},     {MysteryItem::Net, 0},
    };
    for (const auto& row : table) EXPECT_EQ(BoardModel::mysteryWorth(row.item), row.points) << static_cast<int>(row.item);
}
