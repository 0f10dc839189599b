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

// One line's marks: a cascade scan lets the first cell of a run take its
// special, a swap's scan only the swapped cell, and never the cell of the
// line's special.
TEST(BoardModelScan, ScanlineMarksRunsAndPlacesSpecials) {
    const BoardModel b = boardOf({"a b"});
    constexpr int kAny = BoardModel::kAnyCell;
    struct Case {
        const char* text;
        int flagged, special;
        const char* out;
    } cases[] = {
        {"aaa", kAny, 0, "xxx"},
        {"abab", kAny, 0, "abab"},
        {"aaaa", kAny, 0, "1xxx"},
        {"aaaaa", kAny, 0, "wxxxx"},
        {"aaaaaa", kAny, 0, "wxxxxa"},          // six: the first five
        {"aaaaaaa", kAny, 0, "wxxxxaa"},        // seven leaves two
        {"aaaaaaaa", kAny, 0, "wxxxxxxx"},      // eight bursts whole
        {"aaaaaaaaaa", kAny, 0, "wxxxxxxxxx"},  // ten: two fives
        {"aaaaaaaaaaa", kAny, 0, "wxxxxxxxxxa"},  // eleven leaves one
        {"bbbcccc", kAny, 0, "1xxxxxx"},        // cascade: first x gets it
        {"caaaab", 3, 0, "cx1xxb"},             // the swapped cell
        {"caaaab", 1, 0, "cxxxxb"},             // swapped cell not in the run
        {"caaaab", 0, 0, "cxxxxb"},             // no swapped cell in the line
        {"caaaab", 2, 2, "cxxxxb"},             // the line's special sits there
        {"aaaab", 1, 1, "xxxxb"},               // the special's own cell is never chosen
        {"abc-*~z.", kAny, 0, "abc-*~z."},      // blockers and gaps never match
    };
    for (const auto& c : cases) EXPECT_EQ(b.scanline(c.text, c.flagged, c.special), c.out) << c.text << " F" << c.flagged;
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
