// The board model's scan alone: what a scan marks on small boards, and which
// special a run leaves where.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model_fixture.h"

using namespace game;
using model_test::boardOf;

namespace {

TEST(BoardModelScan, RunsLeaveTheirSpecials) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<int> swapped;  // the cells of the swap; none for a cascade scan
        std::map<int, Mark> marks;
        int lines;  // lines that held a run
    } cases[] = {
        {"four in a row: striped on the swapped cell",
         {"c d e c d", "d e c d e", "b b b b a"},
         {7, 8},
         {{1, Mark::Clear}, {4, Mark::Clear}, {7, Mark::Striped}, {10, Mark::Clear}},
         1},
        {"four in a cascade: striped on the first of the run",
         {"c d e c d", "d e c d e", "b b b b a"},
         {},
         {{1, Mark::Striped}, {4, Mark::Clear}, {7, Mark::Clear}, {10, Mark::Clear}},
         1},
        {"four with the swapped cell outside the run: no special",
         {"c d e c d", "d e c d e", "b b b b a"},
         {13, 14},
         {{1, Mark::Clear}, {4, Mark::Clear}, {7, Mark::Clear}, {10, Mark::Clear}},
         1},
        {"five: a colour bomb",
         {"c d e c d", "d e c d e", "b b b b b"},
         {4, 5},
         {{1, Mark::Clear}, {4, Mark::Bomb}, {7, Mark::Clear}, {10, Mark::Clear}, {13, Mark::Clear}},
         1},
        {"a column run meeting a row run: wrapped on the shared cell",
         {"c d b e c", "d e b c d", "b b b d e"},
         {},
         {{1, Mark::Clear}, {4, Mark::Clear}, {7, Mark::Wrapped}, {8, Mark::Clear}, {9, Mark::Clear}},
         2},
        {"a striped balloon picked for a stripe again bursts",
         {"c d e c d", "d e c d e", "bV b b b a"},
         {},
         {{1, Mark::Clear}, {4, Mark::Clear}, {7, Mark::Clear}, {10, Mark::Clear}},
         1},
        {"blocks, holes, ingredients and bombs make no run",
         {"T T T d", "I I I c", "- - - b", "* * * a", "Z Z Z f"},
         {},
         {},
         0},
        {"nothing to find",
         {"a b c", "b c a", "c a b"},
         {},
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardModel b = boardOf(c.rows);
        for (int k : c.swapped) b.cell(k).currentmove = true;
        EXPECT_EQ(b.markRuns(c.swapped.empty()), c.lines);
        EXPECT_EQ(b.marks(), c.marks);
        for (int k = 1; k <= b.size(); ++k) EXPECT_FALSE(b.cell(k).currentmove) << "the scan takes the swap's flags";
    }
}

TEST(BoardModelScan, ALineReadsWhatItsPiecesAre) {
    BoardModel b = boardOf({"a . Z", "T * -", "b c d"});
    // Column 1 from the bottom: b, T, a; a blast cleared the cell's colour
    // of the piece at cell 3, but the piece still stands there.
    b.cell(3).ctypeid = Colour::None;
    EXPECT_EQ(b.lineText({1, 2, 3}), "b~a");
    EXPECT_EQ(b.lineText({7, 8, 9}), "d-z");
    EXPECT_EQ(b.lineText({4, 5, 6}), "c*.");
}

}  // namespace
