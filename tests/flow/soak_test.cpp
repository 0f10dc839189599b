// Every turn ends: random swaps on levels of the table and on boards full of
// specials must always settle, whatever the wave, blast or combination.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../board/level_fixture.h"

using namespace game;

namespace {

// Each turn goes the same way: randomSwap drags one piece, settle runs the game until it is still,
// expectSettledBoard checks what is left. turnsPlayed adds up over every playTurns call of a test,
// so that the test can check at its end that turns really took place.
struct SoakFixture : LevelFixture {
    int turnsPlayed = 0;
    // A random swap a player could make: a touchable piece and an allowed side.
    bool randomSwap(eng::Random& pick) {
        std::vector<std::pair<int, const char*>> moves;
        for (int k = 1; k <= level->columns() * level->rows(); ++k) {
            const BoardCell& c = level->cell(k);
            // The candy test has to come first, since an empty cell may have no piece whose view
            // could be asked.
            if (!c.candy || !level->pieceAt(k)->view->hasTouchListener()) continue;
            if (c.canswipe_left) moves.push_back({k, "left"});
            if (c.canswipe_right) moves.push_back({k, "right"});
            if (c.canswipe_up) moves.push_back({k, "up"});
            if (c.canswipe_down) moves.push_back({k, "down"});
        }
        // With no move to choose from, the draw below would have no valid index; false tells
        // playTurns to stop. Nothing here asks whether the swap makes a run, so a turn may leave
        // the board as it was.
        if (moves.empty()) return false;
        // random(n) draws from 1 to n, hence the 1 taken off for the index.
        auto [k, dir] = moves[static_cast<size_t>(pick.random(static_cast<int>(moves.size())) - 1)];
        drag(k, dir);
        return true;
    }
    // What a settled turn guarantees: no swap or wave under way, every
    // completion the last wave counted has arrived, and a full board with
    // no cell waiting for a piece.
    void expectSettledBoard(int turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        const LevelStatus& st = level->getlevelstatus();
        EXPECT_FALSE(st.swapping);
        EXPECT_FALSE(st.cascading);
        EXPECT_GE(st.cascadedone, st.cascadecount);
        for (int k = 1; k <= level->columns() * level->rows(); ++k) {
            const BoardCell& c = level->cell(k);
            ASSERT_TRUE(c.isBlackhole || c.candy) << "cell " << k << " left empty";
            ASSERT_NE(c.ctypeid, Colour::None) << "cell " << k << " left waiting";
        }
        // The last scan found nothing: no three of a colour in a line.
        for (int k = 1; k <= level->columns() * level->rows(); ++k) {
            Colour id = level->cell(k).ctypeid;
            if (!isBalloon(id)) continue;
            // Cells count up each column from 1: with 8 rows, cell 19 is row 18 % 8 + 1 = 3 of
            // column 18 / 8 + 1 = 3. Looking only up and right is enough, as a run is found from
            // its lowest or leftmost cell.
            int r = (k - 1) % level->rows() + 1, col = (k - 1) / level->rows() + 1;
            // The row limit keeps a run from wrapping into the next column: with 8 rows, cells 7,
            // 8 and 9 are no run, and r + 2 = 9 rules them out. It also stops the reads before
            // they pass the last cell.
            bool upColumn = r + 2 <= level->rows() && level->cell(k + 1).ctypeid == id &&
                            level->cell(k + 2).ctypeid == id;
            bool alongRow = col + 2 <= level->columns() && level->cell(k + level->rows()).ctypeid == id &&
                            level->cell(k + 2 * level->rows()).ctypeid == id;
            EXPECT_FALSE(upColumn) << "a column run from cell " << k;
            EXPECT_FALSE(alongRow) << "a row run from cell " << k;
        }
        std::vector<std::string> rows = board();
        ASSERT_EQ(rows.size(), static_cast<size_t>(level->rows()));
        for (const std::string& line : rows) {
            std::istringstream tokens(line);
            std::vector<std::string> cells{std::istream_iterator<std::string>(tokens), {}};
            EXPECT_EQ(cells.size(), static_cast<size_t>(level->columns())) << line;
            for (const std::string& t : cells) EXPECT_NE(t, ".") << "a waiting cell in " << line;
        }
    }
    void playTurns(int turns, uint32_t seed) {
        eng::Random pick(seed);
        for (int t = 0; t < turns && level->getlevelstatus().phase == game::LevelPhase::Playing; ++t) {
            if (!randomSwap(pick)) break;
            ASSERT_TRUE(settle(30000)) << "turn " << t << " never settled";
            ++turnsPlayed;
            expectSettledBoard(t);
            // A failed ASSERT in expectSettledBoard leaves only that function, so the loop must
            // stop itself here.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
};

TEST_F(SoakFixture, TableLevelsAlwaysSettle) {
    std::ifstream in(std::string(FQ_TEST_SOURCE_DIR) + "/assets/leveldefs.json");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    ASSERT_TRUE(levels.load(ss.str(), error)) << error;
    for (int n = 1; n <= levels.count(); ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        // Seeded before jumpstart, so that what the level draws while it starts depends on its own
        // number and not on the levels played before.
        rt.random().seed(static_cast<uint32_t>(n));
        level->jumpstart("1", n);  // Relax: more swaps, no clock
        closeObjectives();
        playTurns(20, static_cast<uint32_t>(n) * 7);
    }
    // At 20 turns a level at most, passing 300 takes at least 16 levels; an empty table or boards
    // without moves would fail here.
    EXPECT_GT(turnsPlayed, 60 * 5) << "the levels were really played";
}

TEST_F(SoakFixture, BoardsFullOfSpecialsAlwaysSettle) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        eng::Random draw(seed);
        const char* kinds[] = {"", "", "", "V", "H", "W", "Z", "n", "m", "^2"};
        std::vector<std::string> rows;
        for (int r = 0; r < 8; ++r) {
            std::string line;
            for (int c = 0; c < 8; ++c) {
                std::string kind = kinds[draw.random(10) - 1];
                // Colours step by one along a row and by two from row to row ("abcdefab", then
                // "cdefabcd"), so no two neighbours match and the board starts without a run. Z
                // stands alone, with no colour letter.
                std::string tok = kind == "Z" ? "Z" : std::string(1, "abcdef"[(c + 2 * r) % 6]) + kind;
                line += (c ? " " : "") + tok;
            }
            rows.push_back(line);
        }
        startDrawn(rows, -1, -1, 10000000);
        playTurns(12, seed);
        level->free();
    }
    EXPECT_GT(turnsPlayed, 20 * 3);
}

}  // namespace
