// The board model's blasts alone: the combination table, and the cells each
// combination and chain of specials hits on small boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "model_fixture.h"

using namespace game;
using model_test::boardOf;
using model_test::markedCells;

namespace {

TEST(BoardModelBlasts, TheCombinationOfEachPairOfKinds) {
    // A wrapped balloon that has burst once, X, pairs like a plain one: with a bomb it makes the
    // colour combination, and with a striped balloon nothing.
    const Special S = Special::Striped, W = Special::Wrapped, B = Special::Bomb, N = Special::None,
                  X = Special::WrappedSpent;
    struct Case {
        Special first, second;
        Combo combo;
    } cases[] = {
        {S, S, Combo::Stripes},     {S, W, Combo::StripedWrapped}, {W, W, Combo::Wrappers},
        {B, B, Combo::Bombs},       {S, B, Combo::BombStriped},    {B, W, Combo::BombWrapped},
        {B, N, Combo::BombColour},  {B, X, Combo::BombColour},     {S, N, Combo::None},
        {W, N, Combo::None},        {N, N, Combo::None},           {X, S, Combo::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoardModel::comboFor(c.first, c.second), c.combo) << int(c.first) << "+" << int(c.second);
        // The player may drag either piece onto the other, so the order of the arguments must not
        // matter.
        EXPECT_EQ(BoardModel::comboFor(c.second, c.first), c.combo) << "either way round";
    }
}

// A board of `columns` by `rows` "a" balloons, with some cells drawn
// otherwise (column, row, token).
std::vector<std::string> field(int columns, int rows, const std::vector<std::tuple<int, int, std::string>>& cells) {
    std::vector<std::vector<std::string>> grid(static_cast<size_t>(rows), std::vector<std::string>(columns, "a"));
    // The first line of text is the top of the board while rows count from the bottom. With 7
    // rows, row 4 goes to index 3 and row 1 to index 6.
    for (const auto& [c, r, tok] : cells) grid[static_cast<size_t>(rows - r)][static_cast<size_t>(c - 1)] = tok;
    std::vector<std::string> out;
    for (const auto& row : grid) {
        std::string line;
        for (const auto& tok : row) line += (line.empty() ? "" : " ") + tok;
        out.push_back(line);
    }
    return out;
}

// A second burst is stored as the negative cell number, so one list keeps both the order and the
// kind of burst. This works because cells start at 1 and no cell is its own negative.
struct Counter : BoardEvents {
    std::vector<int> imploding, fired, bursts;
    void pieceImploding(int cell) override { imploding.push_back(cell); }
    void specialFired(int cell) override { fired.push_back(cell); }
    void wrappedBurst(int cell, bool first) override { bursts.push_back(first ? cell : -cell); }
};

TEST(BoardModelBlasts, CombinationsHitTheirCells) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int origin[2], destination[2];  // column, row
        std::function<void(BoardModel&, int, int, Counter&)> play;
        std::function<bool(int column, int row)> hit;
    } cases[] = {
        {"two striped: the destination's row and column, one block a line, never a hole",
         {
             "a b c d e",
             "b c T e a",
             "c aV bH - d",
             "d e a b c",
             "e a I b c",
         },
         {2, 3},
         {3, 3},
         [](BoardModel& b, int o, int d, Counter&) { b.crossStripes(o, d); },
         [](int c, int r) { return (r == 3 && c != 4) || (c == 3 && r >= 2); }},
        {"striped and wrapped: three rows through the origin, three columns through the destination",
         field(7, 7, {{3, 4, "aV"}, {4, 4, "aW"}}),
         {3, 4},
         {4, 4},
         [](BoardModel& b, int o, int d, Counter&) { b.stripesAndWrapped(o, d); },
         [](int c, int r) { return (r >= 3 && r <= 5) || (c >= 3 && c <= 5); }},
        {"two wrapped: seven by seven around the origin, but no hole, ingredient or bomb",
         field(9, 9, {{5, 5, "aW"}, {6, 5, "aW"}, {2, 2, "-"}, {8, 8, "*"}, {3, 3, "Z"}, {5, 2, "an"}}),
         {5, 5},
         {6, 5},
         [](BoardModel& b, int o, int d, Counter& events) { b.implodeSquare(o, d, events); },
         [](int c, int r) {
             // Three cells each way from the origin at 5, 5 gives 2 to 8 both ways. The netted
             // piece at 5, 2 is not excepted, so it must be marked like the rest.
             bool square = c >= 2 && c <= 8 && r >= 2 && r <= 8;
             return square && !(c == 2 && r == 2) && !(c == 8 && r == 8) && !(c == 3 && r == 3);
         }},
        {"two bombs: every cell but holes and ingredients",
         field(4, 4, {{1, 1, "Z"}, {2, 1, "Z"}, {4, 4, "-"}, {3, 3, "*"}, {1, 4, "bn"}}),
         {1, 1},
         {2, 1},
         [](BoardModel& b, int o, int d, Counter&) { b.clearBoard(o, d); },
         [](int c, int r) { return !(c == 4 && r == 4) && !(c == 3 && r == 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardModel b = boardOf(c.rows);
        Counter events;
        int o = b.indexOf(c.origin[0], c.origin[1]), d = b.indexOf(c.destination[0], c.destination[1]);
        c.play(b, o, d, events);
        std::vector<int> expected;
        // Cells are gathered in rising order because the comparison with the marked cells below is
        // of whole lists, order included.
        for (int k = 1; k <= b.size(); ++k)
            if (c.hit(b.column(k), b.row(k))) expected.push_back(k);
        EXPECT_EQ(markedCells(b, Mark::Clear), expected);
        // As many marks as clears means that the blast left no mark of another sort on any cell.
        EXPECT_EQ(markedCells(b, Mark::Clear).size(), b.marks().size()) << "nothing but clears";
        EXPECT_EQ(b.cell(o).candy->special, Special::None) << "the pair is spent";
    }
}

TEST(BoardModelBlasts, AnImplosionLeavesNettedPiecesAndTellsOfEachOther) {
    BoardModel b = boardOf(field(5, 5, {{3, 3, "aW"}, {4, 3, "aW"}, {1, 1, "bn"}}));
    Counter events;
    b.implodeSquare(b.indexOf(3, 3), b.indexOf(4, 3), events);
    // The board has 25 cells, and the pair itself is counted among the 24 that implode. The netted
    // piece is still hit, but it leaves with a plain pop and its own colour.
    EXPECT_EQ(events.imploding.size(), 24u) << "every piece of the board but the netted one";
    EXPECT_EQ(b.cell(1).ctypeid, Colour::B) << "a netted piece keeps its colour";
    EXPECT_EQ(b.cell(1).candy->outtype, Exit::Pop);
    EXPECT_EQ(b.cell(2).candy->outtype, Exit::Implode);
    EXPECT_EQ(b.cell(b.indexOf(3, 3)).candy->wasspecial, SpentAs::TwoWrapped);
}

TEST(BoardModelBlasts, ABombAndABalloonTakeEveryFreeBalloonOfItsColour) {
    BoardModel b = boardOf({
        "c b c b",
        "b cn cm b",
        "Z c b c",
    });
    const int bomb = b.indexOf(1, 1), other = b.indexOf(2, 1);
    // The bomb is passed as the second cell here, so the answer has to come from what the cells
    // hold and not from their order.
    ASSERT_EQ(b.bombOf(other, bomb), bomb);
    ASSERT_TRUE(BoardModel::bombTakes(b.cell(other)));
    // Copied before anything is taken, because takeColour wipes the colour from the free balloons,
    // the swapped one included.
    const Colour colour = b.cell(other).ctypeid;
    // Drawn to the bomb: free plain "c" balloons only (not netted or mystery).
    EXPECT_EQ(b.takenByBomb(colour), (std::vector<int>{b.indexOf(1, 3), other, b.indexOf(3, 3), b.indexOf(4, 1)}));
    b.takeColour(colour);
    b.spendBomb(bomb);
    // Wider than the list of balloons drawn to the bomb: the netted one at 2, 2 and the mystery
    // one at 3, 2 are not drawn, yet they are hit as well.
    std::vector<int> all{bomb, other, b.indexOf(1, 3), b.indexOf(2, 2), b.indexOf(3, 2), b.indexOf(3, 3),
                         b.indexOf(4, 1)};
    // The list above is written by place, so it must be sorted to match the rising order of the
    // marked cells.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(markedCells(b, Mark::Clear), all);
    EXPECT_EQ(b.cell(b.indexOf(2, 2)).ctypeid, Colour::C) << "the netted one keeps its colour";
    EXPECT_EQ(b.cell(b.indexOf(3, 3)).ctypeid, Colour::None);
    EXPECT_EQ(b.cell(bomb).candy->wasspecial, SpentAs::Bomb);
    // An ingredient or a mystery balloon swapped onto a bomb is left to the scan.
    BoardModel m = boardOf({"a b", "b a", "Z cm"});
    EXPECT_FALSE(BoardModel::bombTakes(m.cell(m.indexOf(2, 1))));
}

TEST(BoardModelBlasts, AWrappedBurstThrowsItsEightNeighboursOutwards) {
    BoardModel b = boardOf({"a b c", "d eW f", "a b c"});
    Counter events;
    b.wrappedBurst(b.indexOf(2, 2), events);
    struct Case {
        int column, row;
        Exit exit;
    } cases[] = {
        {1, 2, Exit::West}, {1, 3, Exit::NorthWest}, {1, 1, Exit::SouthWest}, {3, 2, Exit::East},
        {3, 3, Exit::NorthEast}, {3, 1, Exit::SouthEast}, {2, 3, Exit::North}, {2, 1, Exit::South},
    };
    for (const auto& c : cases) {
        int k = b.indexOf(c.column, c.row);
        EXPECT_TRUE(b.marked(k, Mark::Clear)) << c.column << "," << c.row;
        EXPECT_EQ(b.cell(k).candy->outtype, c.exit) << c.column << "," << c.row;
    }
    // Eight marks on a board of nine cells: the wrapped balloon in the middle does not mark
    // itself.
    EXPECT_EQ(markedCells(b, Mark::Clear).size(), 8u);
}

TEST(BoardModelBlasts, ABombAndAStripedBalloonStripeTheirColourAndSetItOff) {
    BoardModel b = boardOf({
        "c a c a",   // cells 3, 6, 9, 12
        "a cn a b",  // cells 2, 5, 8, 11
        "Z aV b a",  // cells 1, 4, 7, 10
    });
    struct Painter : BoardEvents {
        std::vector<int> painted;
        void piecePainted(int cell) override { painted.push_back(cell); }
    } events;
    // All the free "a" balloons are painted, and the one at cell 4 that was striped already is
    // told of too. The netted "c" at cell 5 is of another colour and stays out.
    b.paintColour(Colour::A, Special::Striped, Direction::Vertical, events);
    EXPECT_EQ(events.painted, (std::vector<int>{2, 4, 6, 8, 10, 12}));
    for (int k : events.painted) {
        EXPECT_EQ(b.cell(k).special, Special::Striped) << k;
        EXPECT_EQ(b.cell(k).candy->direction, Direction::Vertical) << k;
    }
    // Each stripe clears its column; one cleared by an earlier stripe has
    // lost its colour and waits for the resolve's chain.
    EXPECT_EQ(b.fireColourStripes(Colour::A), (std::vector<int>{2, 4, 8, 10}));
    b.spendBomb(1);
    std::vector<int> all;
    for (int k = 1; k <= 12; ++k) all.push_back(k);
    EXPECT_EQ(markedCells(b, Mark::Clear), all);
    EXPECT_EQ(b.cell(5).ctypeid, Colour::C) << "the netted one keeps its colour";
    EXPECT_EQ(b.cell(6).candy->special, Special::Striped) << "cleared before its turn, it goes off in the chain";
}

TEST(BoardModelBlasts, CaughtSpecialsGoOffInChainAndWrappedOnesStayForASecondBurst) {
    // A row-clearing stripe on row 1 catches a column-clearing one at column
    // 3, which catches the wrapped balloon at its top.
    BoardModel b = boardOf({
        "c d aW e",
        "d e c f",
        "aH b bV c",
        "e f d a",
    });
    // Only this one mark is set by hand. The other specials must be found by following what each
    // blast hits.
    b.marks()[b.indexOf(1, 2)] = Mark::Clear;
    Counter events;
    b.chain(events);
    const int wrapped = b.indexOf(3, 4);
    EXPECT_EQ(events.fired, (std::vector<int>{b.indexOf(1, 2), b.indexOf(3, 2), wrapped}));
    EXPECT_EQ(events.bursts, (std::vector<int>{wrapped}));
    EXPECT_EQ(b.cell(wrapped).special, Special::WrappedSpent);
    EXPECT_EQ(b.marks().at(wrapped), Mark::None) << "it stays for its second burst";
    // This cell is outside both the row and the column that the stripes clear, so only the wrapped
    // balloon's burst can have marked it.
    EXPECT_EQ(b.marks().at(b.indexOf(4, 3)), Mark::Clear) << "its neighbours go";
    EXPECT_FALSE(b.canblast(wrapped)) << "no blast hits it between its bursts";
    // The second burst is a step of its own: chain leaves the balloon spent but on the board, and
    // this call sets it off again and at last marks it for clearing.
    b.burstSpentWrapped(events);
    EXPECT_EQ(events.bursts, (std::vector<int>{wrapped, -wrapped}));
    EXPECT_EQ(b.marks().at(wrapped), Mark::Clear);
    EXPECT_EQ(b.cell(wrapped).candy->wasspecial, SpentAs::Wrapped);
}

}  // namespace

namespace {

// Each pulp hit as told: the cell and the strength left.
struct PulpLog : BoardEvents {
    std::vector<std::pair<int, int>> hits;
    void pulpHit(int cell, int strengthLeft) override { hits.emplace_back(cell, strengthLeft); }
};

}  // namespace

TEST(BoardModelBlasts, EachBurstOnPulpTakesOneLayerUntilNoneIsLeft) {
    BoardModel board = boardOf({"a b", "c d"});
    const int k = board.indexOf(1, 1), beside = board.indexOf(2, 1);
    // Two layers, so the first hit must leave one behind and the second must finish the cell.
    board.placePulp(k, 2);
    PulpLog log;

    EXPECT_TRUE(board.hitPulp(k, log));
    EXPECT_EQ(board.cell(k).set, 1);
    EXPECT_EQ(board.left().pulp, 1);
    EXPECT_TRUE(board.hitPulp(k, log));
    EXPECT_EQ(board.cell(k).set, 0);
    EXPECT_EQ(board.left().pulp, 0);
    // Cleared pulp, and a cell that never had any, take nothing more.
    EXPECT_FALSE(board.hitPulp(k, log));
    // The false result tells the caller that there was nothing to take, and the strength stays at
    // 0 rather than going below it.
    EXPECT_FALSE(board.hitPulp(beside, log));
    EXPECT_EQ(board.cell(k).set, 0);
    EXPECT_EQ(board.cell(beside).set, 0);
    // Two entries for four calls: a hit that takes nothing must not be told to the listener.
    EXPECT_EQ(log.hits, (std::vector<std::pair<int, int>>{{k, 1}, {k, 0}}));
}
