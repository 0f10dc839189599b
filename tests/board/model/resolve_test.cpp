// The board model's resolve alone: what the marked cells become, and what it
// tells, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_fixture.h"

using namespace game;
using model_test::boardOf;

namespace {

// Writes all the callbacks into one list, so a test can check the order between different kinds of
// event and not only within one kind.
struct Log : BoardEvents {
    std::vector<std::string> told;
    void say(const std::string& what, int cell) { told.push_back(what + " " + std::to_string(cell)); }
    void cellResolving(int cell) override { say("resolving", cell); }
    void netBroke(int cell) override { say("net", cell); }
    void mysteryOpened(int cell, MysteryItem item) override { say(std::string("opened:") + mysteryItemCode(item), cell); }
    // Only the plain Clear mark is logged as "burst"; a burst under any other mark is logged as
    // "burst:special".
    void pieceBurst(int cell, Mark mark) override { say(mark == Mark::Clear ? "burst" : "burst:special", cell); }
    void cellCleared(int cell) override { say("cleared", cell); }
    void specialMade(int cell) override { say("special", cell); }
    void ingredientCollected(int cell) override { say("collected", cell); }
};

// The bottom row is cells 1, 4, 7, 10 and 13, with "b" on the first four. Three of them clear and
// the fourth stays as the striped balloon.
TEST(BoardModelResolve, ARunOfFourLeavesAStripedBalloonLyingTheWayOfTheSwap) {
    BoardModel b = boardOf({"c d e c d", "d e c d e", "b b b b a"});
    b.setSwapDirection(Direction::Horizontal);
    // Stands in for a swap just made between cells 7 and 10. Of the run's cells only these two are
    // flagged as moved, and the special is expected on one of them, cell 10.
    b.cell(7).currentmove = b.cell(10).currentmove = true;
    b.markRuns(false);
    Log events;
    EXPECT_TRUE(b.resolveMarks(events));
    // Cell 10 bursts but is never told as cleared, because it ends up holding the new special.
    EXPECT_EQ(events.told, (std::vector<std::string>{"resolving 1", "burst 1", "cleared 1", "resolving 4", "burst 4",
                                                     "cleared 4", "resolving 7", "burst 7", "cleared 7",
                                                     "resolving 10", "burst:special 10", "special 10"}));
    for (int k : {1, 4, 7}) EXPECT_EQ(b.cell(k).ctypeid, Colour::None) << k;
    const BoardCell& striped = b.cell(10);
    EXPECT_EQ(striped.special, Special::Striped);
    EXPECT_EQ(striped.ctypeid, Colour::B);
    ASSERT_TRUE(striped.candy);
    EXPECT_EQ(striped.candy->special, Special::Striped);
    EXPECT_EQ(striped.candy->direction, Direction::Horizontal);
    EXPECT_EQ(striped.candy->ctypeid, Colour::B);
    EXPECT_EQ(striped.candy->index, 10);
}

// Marks three middle cells by hand, without a search for runs, to follow each kind of blocker
// through the resolve. Ingredients are collected by a separate call afterwards, which is why
// "collected 1" comes last although cell 1 is the lowest.
TEST(BoardModelResolve, NetsBreakMysteriesOpenAndIngredientsAreCollected) {
    BoardModel b = boardOf({
        "a b c",
        "bn cm am",
        "* d e",
    });
    const int netted = b.indexOf(1, 2), bomb = b.indexOf(2, 2), icing = b.indexOf(3, 2), ingredient = b.indexOf(1, 1);
    // The fixture's "m" only makes a balloon a mystery; what it hides has to be set on the piece.
    b.cell(bomb).candy->theitem = MysteryItem::Bomb;
    b.cell(icing).candy->theitem = MysteryItem::Icing;
    BoardPieceRef held = b.cell(netted).candy;
    for (int k : {netted, bomb, icing}) b.marks()[k] = Mark::Clear;
    Log events;
    EXPECT_TRUE(b.resolveMarks(events));
    EXPECT_TRUE(b.collectIngredients(events));
    // The three endings differ: the net breaks and its cell is not cleared, the bomb's mystery
    // bursts and a special is made, and the icing's mystery opens without any burst.
    EXPECT_EQ(events.told,
              (std::vector<std::string>{"resolving 2", "net 2", "burst 2", "resolving 5", "opened:w 5", "burst 5",
                                        "special 5", "resolving 8", "opened:PIE 8", "collected 1"}));
    // The netted balloon keeps its place and colour, free now.
    EXPECT_EQ(b.cell(netted).candy, held);
    EXPECT_EQ(b.cell(netted).ctypeid, Colour::B);
    EXPECT_FALSE(b.cell(netted).blockers.net);
    // The piece stays on the board, yet it records that the hit went to its net.
    EXPECT_EQ(held->outtype, Exit::Net);
    // The hidden bomb takes the mystery's place.
    EXPECT_EQ(b.cell(bomb).ctypeid, Colour::Bomb);
    EXPECT_EQ(b.cell(bomb).special, Special::Bomb);
    EXPECT_FALSE(b.cell(bomb).blockers.mystery);
    // The hidden icing stands where the balloon was.
    EXPECT_EQ(b.cell(icing).ctypeid, Colour::Block);
    EXPECT_TRUE(b.cell(icing).blockers.icing);
    // The mark changes from Clear to WasMystery, so the cell is no longer marked for clearing once
    // the icing stands there.
    EXPECT_EQ(b.marks().at(icing), Mark::WasMystery);
    // The ingredient has gone.
    EXPECT_FALSE(b.cell(ingredient).blockers.ingredient);
    EXPECT_EQ(b.cell(ingredient).ctypeid, Colour::None);
    // Collecting leaves a Clear mark on the emptied cell. If there were no mark, at() would throw
    // and fail the test.
    EXPECT_EQ(b.marks().at(ingredient), Mark::Clear);
    // Nothing left to resolve on a board without marks.
    BoardModel quiet = boardOf({"a b c", "b c a", "c a b"});
    // Both calls return whether they did anything, so a board without marks or ingredients gives
    // false twice.
    EXPECT_FALSE(quiet.resolveMarks(events));
    EXPECT_FALSE(quiet.collectIngredients(events));
}

TEST(BoardModelResolve, MysteryItemsFollowTheLevelsObjectives) {
    using M = MysteryItem;
    // An item may be listed more than once: icing fills two of these five places, and an even pick
    // would open it two times in five.
    EXPECT_EQ(BoardModel::mysteryItemsFor(false, false), (std::vector<M>{M::Striped, M::Wrapped, M::Bomb, M::Icing, M::Icing}));
    EXPECT_EQ(BoardModel::mysteryItemsFor(true, true),
              (std::vector<M>{M::Striped, M::Wrapped, M::Bomb, M::Icing, M::Icing, M::Twirl, M::Twirl, M::Net, M::Net}));
}

}  // namespace

// The order matters to a listener that reads the board during the callback: at the burst the cell
// must already have lost its special. The net saves the balloon, but not the stripes on its cell.
TEST(BoardModelResolve, AClearTakesTheCellsSpecialBeforeItsBurstIsToldEvenWhenANetKeepsThePiece) {
    BoardModel b = boardOf({"aVn b", "c d"});
    const int k = b.indexOf(1, 2);
    struct SeesSpecial : BoardEvents {
        BoardModel* board = nullptr;
        // Starts as Striped, not None, so the test also fails if pieceBurst is never called.
        Special atBurst = Special::Striped;
        void pieceBurst(int cell, Mark) override { atBurst = board->cell(cell).special; }
    } events;
    // The listener reads the live board through this pointer, so it must be set before
    // resolveMarks runs.
    events.board = &b;
    b.marks()[k] = Mark::Clear;
    EXPECT_TRUE(b.resolveMarks(events));
    EXPECT_EQ(events.atBurst, Special::None);
    EXPECT_EQ(b.cell(k).special, Special::None);
    EXPECT_FALSE(b.cell(k).blockers.net);
    EXPECT_NE(b.cell(k).candy, nullptr);
}
