// Level table tests: the shipped leveldefs.json and its design, the checker's
// messages for broken entries, cell numbering, and the difficulty modes.
#include "board/levels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "shell/modes.h"

using namespace game;
using nlohmann::json;
using ::testing::HasSubstr;

namespace {

// Binary mode keeps the bytes as they are on disk, which the file comparison and the cuts at byte
// offsets rely on. A file that cannot be opened gives an empty string and no error, so a caller
// that needs the content has to check for that itself.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kShippedPath = FQ_TEST_SOURCE_DIR "/assets/leveldefs.json";

// The shipped table, loaded once for all the tests that read it; every test
// that uses it fails while it does not load.
const Levels& shipped() {
    // The three statics are initialised in this order on the first call, so the table and the
    // error text exist before the load writes to them. Later calls skip the load, but the test of
    // ok below sits outside the initialisation and so reports the failure again in each test that
    // asks.
    static Levels levels;
    static std::string error;
    static bool ok = levels.load(readFile(kShippedPath), error);
    if (!ok) ADD_FAILURE() << "the shipped table does not load: " << error;
    return levels;
}

// The blocker kinds and the clock, as the player meets them.
enum Kind { Pulp, Icing, Net, Twirl, Mystery, Popcorn, Clock };
// Indexed by Kind, so the names must stay in the order of the enum.
const char* const kKindNames[] = {"pulp", "icing", "net", "twirl", "mystery", "popcorn", "clock"};

// Holes and the move limit are left out on purpose of the result: a level with only those gives an
// empty set and counts as introducing nothing.
std::set<Kind> kindsOf(const LevelDefinition& l) {
    std::set<Kind> k;
    if (!l.jelly.empty()) k.insert(Pulp);
    if (!l.icing.empty()) k.insert(Icing);
    if (!l.lock.empty()) k.insert(Net);
    if (!l.twirl.empty()) k.insert(Twirl);
    if (!l.mystery.empty()) k.insert(Mystery);
    if (!l.ing.empty()) k.insert(Popcorn);
    // Zero counts as a clock here; only a negative value such as -1 means that the level has none.
    if (l.expires >= 0) k.insert(Clock);
    return k;
}

// The checker accepts an entry without a note, so the rule that each shipped level carries one is
// kept only here. The same goes for the 9 by 11 size, since the checker takes other sizes too.
TEST(ShippedTable, LoadsAndPassesTheCheck) {
    const Levels& levels = shipped();
    ASSERT_EQ(levels.count(), 60);
    for (int n = 1; n <= 60; ++n) {
        const LevelDefinition* l = levels.lookup(n);
        // This has to stop the test, because the lines below dereference the pointer.
        ASSERT_NE(l, nullptr) << n;
        EXPECT_EQ(l->id, std::to_string(n));
        EXPECT_EQ(l->boardsize.columns, 9) << n;
        EXPECT_EQ(l->boardsize.rows, 11) << n;
        EXPECT_FALSE(l->note.empty()) << "level " << n << " has no design note";
    }
    // Level numbers start at 1, so 0 and 61 are the nearest numbers outside the table on either
    // side. Both must give null rather than a neighbouring level.
    EXPECT_EQ(levels.lookup(61), nullptr);
    EXPECT_EQ(levels.lookup(0), nullptr);
    EXPECT_EQ(levels.lookup(-1), nullptr);
}

TEST(ShippedTable, TheResourceFolderGetsTheSameFile) {
    std::string copy = readFile(FQ_TEST_RESOURCE_DIR "/leveldefs.json");
    // Two unreadable files would both read as empty and compare equal, so the copy must first be
    // shown to hold something.
    EXPECT_FALSE(copy.empty());
    EXPECT_EQ(copy, readFile(kShippedPath));
}

// The exact numbers matter beyond this test: the mode test for level 2 works out its expected
// limits from the 20 moves and the 15000 target pinned here.
TEST(ShippedTable, FirstTwoLevelsAreTheCalibrationLevels) {
    const LevelDefinition* one = shipped().lookup(1);
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->blackhole.empty() && one->jelly.empty() && one->ing.empty() && one->twirl.empty() &&
                one->icing.empty() && one->lock.empty() && one->mystery.empty());
    EXPECT_EQ(one->movesleft, -1);
    EXPECT_EQ(one->expires, -1);
    EXPECT_EQ(one->scorecap, 10000);

    const LevelDefinition* two = shipped().lookup(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->blackhole.size(), 8u);
    // Cell 50 is column 5, row 6, the centre of a 9 by 11 board: four full columns of 11 make 44,
    // plus 6.
    EXPECT_EQ(two->mystery, std::vector<int>{50});
    EXPECT_TRUE(two->jelly.empty() && two->ing.empty() && two->twirl.empty() && two->icing.empty() &&
                two->lock.empty());
    EXPECT_EQ(two->movesleft, 20);
    EXPECT_EQ(two->expires, -1);
    EXPECT_EQ(two->scorecap, 15000);
}

// Each blocker kind and the clock first turns up on a level of its own; later
// levels put them together.
TEST(ShippedTable, EachKindIsIntroducedAloneBeforeTheyAreCombined) {
    const Levels& levels = shipped();
    // The loops below dereference each lookup without a check, so a table that did not load must
    // end the test here.
    ASSERT_EQ(levels.count(), 60);
    // Indexed by Kind. Levels count from 1, so 0 can stand for a kind not met yet.
    int firstLevel[7] = {0, 0, 0, 0, 0, 0, 0};
    int lastIntroduction = 0, laterMixes = 0;
    for (int n = 1; n <= levels.count(); ++n) {
        std::set<Kind> kinds = kindsOf(*levels.lookup(n));
        // A kind met for the first time must be the only one on its level. A level with pulp and a
        // net fails if either is new, even when the other was introduced long before, and it fails
        // twice if both are.
        for (Kind k : kinds) {
            if (firstLevel[k]) continue;
            firstLevel[k] = n;
            lastIntroduction = n;
            EXPECT_EQ(kinds.size(), 1u) << kKindNames[k] << " is introduced on level " << n
                                        << " together with something else";
        }
    }
    for (int k = Pulp; k <= Clock; ++k) EXPECT_GT(firstLevel[k], 0) << kKindNames[k] << " never appears";
    // Counting starts after the last introduction, when all seven kinds are known. Levels that mix
    // three kinds earlier than that do not help to reach the five asked for.
    for (int n = lastIntroduction + 1; n <= levels.count(); ++n)
        if (kindsOf(*levels.lookup(n)).size() >= 3) ++laterMixes;
    EXPECT_GE(laterMixes, 5) << "few levels combine the blockers once all are known";
    EXPECT_EQ(kindsOf(*levels.lookup(60)).size(), 7u) << "the last level should hold everything";
}

// Every list reads the same mirrored left to right, so a slip in one cell
// number shows up here.
TEST(ShippedTable, BoardsAreMirrorSymmetric) {
    const Levels& levels = shipped();
    for (int n = 1; n <= levels.count(); ++n) {
        const LevelDefinition& l = *levels.lookup(n);
        // Reflects the column and keeps the row. On 9 columns, cell 12 (column 2, row 1) goes to
        // column 10 - 2 = 8, which is cell 78, while column 5 maps onto itself, so a cell in the
        // middle column is its own partner.
        auto mirror = [&](int cell) {
            CellPlace at = cellPlace(l.boardsize, cell);
            return cellNumber(l.boardsize, l.boardsize.columns + 1 - at.column, at.row);
        };
        // The set only makes the search quick. Checking each cell for its partner is enough, since
        // a cell without one fails on its own account whichever side it is on.
        auto check = [&](const char* field, const std::vector<int>& cells) {
            std::set<int> all(cells.begin(), cells.end());
            for (int c : cells) EXPECT_TRUE(all.count(mirror(c))) << "level " << n << " " << field << " cell " << c;
        };
        check("blackhole", l.blackhole);
        check("ing", l.ing);
        check("twirl", l.twirl);
        check("icing", l.icing);
        check("lock", l.lock);
        check("mystery", l.mystery);
        // Pulp is compared as cell and strength together, so a layer of strength 2 facing one of
        // strength 1 counts as a slip even though both cells are listed.
        std::set<std::pair<int, int>> pulp;
        for (const auto& j : l.jelly) pulp.insert({j.cell, j.strength});
        for (const auto& j : l.jelly)
            EXPECT_TRUE(pulp.count({mirror(j.cell), j.strength})) << "level " << n << " jelly cell " << j.cell;
    }
}

// Targets a good player can reach in Medium: the limits pay for the points
// beyond what the objectives themselves earn (500 a pulp layer, 1000 a
// Popcorn, 150 a net), and every level after the first has a limit.
// Whether each target can be reached in its limits is measured, not guessed:
// the play-tester plays every level (playtest_levels_winnable, and the
// balance report for every mode).
TEST(ShippedTable, EveryLevelHasATargetAndALimit) {
    const Levels& levels = shipped();
    for (int n = 1; n <= levels.count(); ++n) {
        const LevelDefinition& l = *levels.lookup(n);
        EXPECT_GT(l.scorecap, 0) << n;
        // Level 1 is exempt because it has neither moves nor a clock. A limit of zero does not
        // count as one here, although the checker lets it through.
        if (n > 1) {
            EXPECT_TRUE(l.movesleft > 0 || l.expires > 0) << "level " << n << " has neither limit";
        }
    }
}

// A well-formed table of sixty plain levels, to break one entry at a time.
json plainTable() {
    // Entry n sits at index n - 1, which is why the tests below write table[6] for level 7. The
    // empty lists are spelled json::array() because empty braces would not make a JSON list.
    json table = json::array();
    for (int n = 1; n <= Levels::kLevelCount; ++n)
        table.push_back({{"id", std::to_string(n)},
                         {"note", "plain"},
                         {"boardsize", {9, 11}},
                         {"blackhole", json::array()},
                         {"jelly", json::array()},
                         {"ing", json::array()},
                         {"twirl", json::array()},
                         {"icing", json::array()},
                         {"lock", json::array()},
                         {"mystery", json::array()},
                         {"movesleft", 20},
                         {"expires", -1},
                         {"scorecap", 10000}});
    return table;
}

// One way to spoil the plain table and what the message must then say. The level counts from 1 and
// is the one the message names. The callback gets the whole table as well as the entry because
// swapping two entries, as the case of ids out of order does, cannot be done from one entry alone.
struct Breakage {
    const char* what;
    int level;
    std::function<void(json& entry, json& table)> spoil;
    const char* field;
    const char* detail;
};

TEST(Checker, BrokenEntriesAreRejectedNamingLevelAndField) {
    {
        // The untouched table must load first; otherwise a case below could be refused for a fault
        // they all share and still seem to pass.
        Levels levels;
        std::string error;
        ASSERT_TRUE(levels.load(plainTable().dump(), error)) << error;
    }
    // Where two fields clash, the expected field is the one whose piece finds the cell taken, not
    // the one that took it. For the swapped ids, entry 5 then carries "6", so the first entry out
    // of place is the one named.
    const Breakage cases[] = {
        {"a missing field", 7, [](json& e, json&) { e.erase("lock"); }, "lock", "missing"},
        {"an unknown field", 3, [](json& e, json&) { e["colour"] = "red"; }, "colour", "not a level field"},
        {"a limit as text", 12, [](json& e, json&) { e["movesleft"] = "20"; }, "movesleft", "\"20\""},
        {"a fractional target", 12, [](json& e, json&) { e["scorecap"] = 1500.5; }, "scorecap", "1500.5"},
        {"a list that is a number", 9, [](json& e, json&) { e["ing"] = 53; }, "ing", "list"},
        {"pulp without strength", 9, [](json& e, json&) { e["jelly"] = {50}; }, "jelly", "[cell, strength]"},
        {"a cell off the board", 7, [](json& e, json&) { e["jelly"] = {{100, 1}}; }, "jelly",
         "cell 100 is off the 9 by 11 board"},
        {"cell 0", 40, [](json& e, json&) { e["mystery"] = {0}; }, "mystery", "cell 0 is off"},
        {"a cell listed twice", 5, [](json& e, json&) { e["lock"] = {30, 30}; }, "lock", "cell 30 is listed twice"},
        {"a hole under an icing", 20,
         [](json& e, json&) {
             // Both lists name the same cell and each is valid alone, so only a check across
             // fields can catch it. The message names icing and calls the hole the earlier holder.
             e["blackhole"] = {40};
             e["icing"] = {40};
         },
         "icing", "cell 40 already holds a hole"},
        {"a net on a twirl", 21,
         [](json& e, json&) {
             e["twirl"] = {30};
             e["lock"] = {30};
         },
         "lock", "cell 30 already holds a twirl"},
        {"pulp strength 4", 8, [](json& e, json&) { e["jelly"] = {{50, 4}}; }, "jelly", "strength 4"},
        {"pulp strength 0", 8, [](json& e, json&) { e["jelly"] = {{50, 0}}; }, "jelly", "strength 0"},
        {"pulp on a hole", 2,
         [](json& e, json&) {
             // Pulp may lie under a piece, so cell 12 is refused because it is a hole and not
             // because the cell is shared.
             e["blackhole"] = {12};
             e["jelly"] = {{12, 1}};
         },
         "jelly", "cell 12 is a hole"},
        {"Popcorn over a hole in the bottom row", 30,
         [](json& e, json&) {
             // Column 3 holds cells 23 to 33, so Popcorn at 30 is on row 8 and the hole at 23 is
             // at the foot of its column.
             e["blackhole"] = {23};
             e["ing"] = {30};
         },
         "ing", "bottom cell 23 is a hole"},
        {"Popcorn in the bottom row", 30, [](json& e, json&) { e["ing"] = {34}; }, "ing", "bottom row"},
        {"ids out of order", 5, [](json&, json& t) { std::swap(t[4], t[5]); }, "id", "\"6\" where \"5\""},
        {"an id as a number", 5, [](json& e, json&) { e["id"] = 5; }, "id", "text"},
        {"a limit below -1", 10, [](json& e, json&) { e["expires"] = -2; }, "expires", "-2"},
        {"a board too narrow", 4, [](json& e, json&) { e["boardsize"] = {2, 11}; }, "boardsize", "2 by 11"},
        {"a board too tall", 4, [](json& e, json&) { e["boardsize"] = {9, 31}; }, "boardsize", "9 by 31"},
        {"a board size without rows", 4, [](json& e, json&) { e["boardsize"] = {9}; }, "boardsize", "[columns, rows]"},
        {"a note that is not text", 1, [](json& e, json&) { e["note"] = 5; }, "note", "text"},
        {"a board of holes only", 14,
         [](json& e, json&) {
             json holes = json::array();
             // Nine columns of eleven make 99 cells, so this covers the whole board.
             for (int k = 1; k <= 99; ++k) holes.push_back(k);
             e["blackhole"] = holes;
         },
         "blackhole", "no three cells side by side"},
        // 3 by 3 (column 1 holds cells 1 to 3 from the bottom), free cells
        // in pairs only: 1 and 2 up column 1, 6 and 9 along the top row.
        {"holes that leave only pairs", 15,
         [](json& e, json&) {
             e["boardsize"] = {3, 3};
             e["blackhole"] = {3, 4, 5, 7, 8};
         },
         "blackhole", "no run could ever form"},
        {"holes that leave only the corners", 16,
         [](json& e, json&) {
             // Cells 1, 3, 7 and 9 stay free. Each row and column that has free cells has a hole
             // between them, so no two of them even touch.
             e["boardsize"] = {3, 3};
             e["blackhole"] = {2, 4, 5, 6, 8};
         },
         "blackhole", "no three cells side by side"},
        {"cells past a smaller board", 6,
         [](json& e, json&) {
             // Eight columns of nine make 72 cells, so 73 is the first number past the end. It
             // would be a good cell on the 9 by 11 board, which shows that the entry's own size is
             // used.
             e["boardsize"] = {8, 9};
             e["mystery"] = {73};
         },
         "mystery", "cell 73 is off the 8 by 9 board"},
    };
    for (const auto& c : cases) {
        json table = plainTable();
        // The entry is passed as a reference into the table, so what the callback changes is what
        // gets dumped and loaded below.
        c.spoil(table[static_cast<size_t>(c.level - 1)], table);
        Levels levels;
        std::string error;
        EXPECT_FALSE(levels.load(table.dump(), error)) << c.what;
        // The colon and the space after the number keep "level 1: " from matching a message about
        // level 14 or 15.
        EXPECT_THAT(error, HasSubstr("level " + std::to_string(c.level) + ": ")) << c.what;
        EXPECT_THAT(error, HasSubstr(std::string("field \"") + c.field + "\"")) << c.what;
        EXPECT_THAT(error, HasSubstr(c.detail)) << c.what;
        // A single bad entry must discard the whole table, including the 59 good levels.
        EXPECT_EQ(levels.count(), 0) << c.what;
    }
}

// What the checker must let through: pulp under any piece but a hole, Popcorn
// above a hole in its column, zero limits, any board from 3x3 to 30x30.
TEST(Checker, AcceptsEverythingTheBoardCanPlay) {
    // Each change is made to a plain entry that loads, so a refusal here can only come from the
    // change itself.
    const std::pair<const char*, std::function<void(json&)>> cases[] = {
        {"pulp under every kind of piece",
         [](json& e) {
             // The five pieces stand on five different cells, since two pieces may not share one.
             // The pulp below then lies under each of them and goes through all the strengths from
             // 1 to 3.
             e["ing"] = {20};
             e["icing"] = {30};
             e["twirl"] = {40};
             e["lock"] = {50};
             e["mystery"] = {60};
             e["jelly"] = {{20, 1}, {30, 2}, {40, 3}, {50, 1}, {60, 2}};
         }},
        {"Popcorn in the top row above a hole",
         [](json& e) {
             // Column 1 holds cells 1 to 11. The holes at 5 and 6 lie between the Popcorn at 11
             // and the bottom cell 1, which stays free; a hole at the bottom itself is what the
             // checker refuses.
             e["blackhole"] = {5, 6};
             e["ing"] = {11};
         }},
        {"zero limits and no note",
         [](json& e) {
             // Zero is a valid limit and differs from -1, which means no limit. The lowest refused
             // value is tested among the broken entries with -2.
             e["movesleft"] = 0;
             e["expires"] = 0;
             e["scorecap"] = 0;
             e.erase("note");
         }},
        {"a 3 by 3 board", [](json& e) { e["boardsize"] = {3, 3}; e["mystery"] = {9}; }},
        {"a 30 by 30 board", [](json& e) { e["boardsize"] = {30, 30}; e["mystery"] = {900}; }},
        {"an 8 by 9 board", [](json& e) { e["boardsize"] = {8, 9}; e["lock"] = {72}; }},
        // Cells 1 to 3 are column 1, cells 1, 4 and 7 the bottom row.
        {"holes that leave one column of three",
         [](json& e) {
             e["boardsize"] = {3, 3};
             e["blackhole"] = {4, 5, 6, 7, 8, 9};
         }},
        {"holes that leave one row of three",
         [](json& e) {
             e["boardsize"] = {3, 3};
             e["blackhole"] = {2, 3, 5, 6, 8, 9};
         }},
        {"holes that leave three in the top right corner only",
         [](json& e) {
             e["boardsize"] = {9, 11};
             json holes = json::array();
             // Cells 77, 88 and 99 are the tops of columns 7, 8 and 9 (7, 8 and 9 times 11). The
             // one run of three lies along the top row at the far end of the board, where a search
             // that stops a column or a row early would miss it.
             for (int k = 1; k <= 99; ++k)
                 if (k != 77 && k != 88 && k != 99) holes.push_back(k);
             e["blackhole"] = holes;
         }},
    };
    for (const auto& [what, change] : cases) {
        json table = plainTable();
        change(table[17]);
        Levels levels;
        std::string error;
        EXPECT_TRUE(levels.load(table.dump(), error)) << what << ": " << error;
        ASSERT_EQ(levels.count(), 60) << what;
    }
    // Loading without an error does not show that the values arrive, so this part reads them back
    // from level 18.
    json table = plainTable();
    table[17]["jelly"] = {{20, 3}, {30, 1}};
    // Listed out of order on purpose: the loaded list must keep the file's order and not be
    // sorted.
    table[17]["mystery"] = {77, 5};
    Levels levels;
    std::string error;
    ASSERT_TRUE(levels.load(table.dump(), error)) << error;
    const LevelDefinition* l = levels.lookup(18);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->jelly.size(), 2u);
    EXPECT_EQ(l->jelly[0].cell, 20);
    EXPECT_EQ(l->jelly[0].strength, 3);
    EXPECT_EQ(l->jelly[1].cell, 30);
    EXPECT_EQ(l->mystery, (std::vector<int>{77, 5}));
    EXPECT_EQ(l->note, "plain");
}

TEST(Checker, ABrokenTableLeavesNoLevels) {
    json tooShort = plainTable();
    // Erasing by index drops the last entry, so the ids still run from 1 without a gap and the
    // count is the only fault.
    tooShort.erase(tooShort.size() - 1);
    json tooLong = plainTable();
    tooLong.push_back(tooLong[0]);
    // The copied entry gets the id that follows on, again so that the count alone is wrong and not
    // a repeated id.
    tooLong[60]["id"] = "61";
    const std::pair<std::string, const char*> cases[] = {
        {"[{\"id\": \"1\",", "not valid JSON"},
        {"{\"levels\": []}", "list of levels"},
        {tooShort.dump(), "holds 59 levels"},
        {tooLong.dump(), "holds 61 levels"},
        {"[]", "holds 0 levels"},
        {"[7]", "level 1: the entry must be an object"},
    };
    for (const auto& [text, detail] : cases) {
        Levels levels;
        std::string error;
        // A good table goes into the same object first. The checks after the second load then show
        // that a failed load removes the levels already held, rather than merely adding none.
        ASSERT_TRUE(levels.load(plainTable().dump(), error)) << error;
        EXPECT_FALSE(levels.load(text, error)) << detail;
        EXPECT_THAT(error, HasSubstr(detail));
        EXPECT_EQ(levels.count(), 0) << detail;
        EXPECT_EQ(levels.lookup(1), nullptr) << detail;
    }
}

// Cut at a length: what the checker must refuse with a clear message and
// no levels, unless only the final blanks were cut.
void expectCutRefused(const std::string& full, size_t cut) {
    Levels levels;
    std::string error;
    bool loaded = levels.load(full.substr(0, cut), error);
    // When nothing but blanks follows the cut, the JSON is still whole and has to load. Any other
    // cut, including one at 0 that leaves an empty text, falls through to the refusal checks.
    if (full.find_first_not_of(" \t\r\n", cut) == std::string::npos) {
        EXPECT_TRUE(loaded) << "cut at " << cut << ": " << error;
        return;
    }
    EXPECT_FALSE(loaded) << "cut at " << cut;
    // Searching backwards from position 0 can match only at the start, so this asks that the
    // message begins with these words. A cut is a fault of the whole table and must not be blamed
    // on one level.
    EXPECT_EQ(error.rfind("the level table ", 0), 0u) << "cut at " << cut << ": " << error;
    EXPECT_LT(error.size(), 300u) << "cut at " << cut;
    EXPECT_EQ(levels.count(), 0) << "cut at " << cut;
}

// A small table that uses every kind of field and text the reader meets:
// pairs, negative numbers, quotes, backslashes and brackets inside strings,
// and letters beyond ASCII.
TEST(Checker, EveryCutOfATableIsRefusedWithAClearMessage) {
    json table = plainTable();
    // The last letter takes two bytes in UTF-8, so one of the cuts falls between them and leaves
    // half a character at the end of the text.
    table[0]["note"] = "a \"quoted\" [note] {with} \\ and caf\u00e9";
    table[1]["jelly"] = {{20, 3}, {30, 1}};
    table[1]["blackhole"] = {1, 89};
    table[2]["expires"] = 120;
    table[2]["ing"] = {11, 99};
    // The added newline gives the loop one cut, the last, that removes only a blank. That is the
    // cut which must still load.
    const std::string full = table.dump() + "\n";
    {
        // If the full text were refused, the refusals below would prove nothing about the cuts.
        Levels levels;
        std::string error;
        ASSERT_TRUE(levels.load(full, error)) << error;
    }
    for (size_t cut = 0; cut < full.size(); ++cut) expectCutRefused(full, cut);
}

TEST(Checker, CutsThroughTheShippedTableAreRefusedWithAClearMessage) {
    const std::string full = readFile(kShippedPath);
    // Besides catching a missing file, this keeps full.size() - 64 below from wrapping round, as
    // the size is unsigned.
    ASSERT_GT(full.size(), 1000u);
    // Parsing the file again for each byte would be slow, so the cuts are sampled every 41 bytes.
    // The last 64 are then tried one by one, where the closing brackets and final blanks are.
    for (size_t cut = 0; cut < full.size(); cut += 41) expectCutRefused(full, cut);
    for (size_t cut = full.size() - 64; cut < full.size(); ++cut) expectCutRefused(full, cut);
}

std::string repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Replaces the value of one field of level 7 in the table's text.
std::string withField(const std::string& field, const std::string& valueText) {
    json table = plainTable();
    // The marker is put in as a string, and the four characters searched for below include its
    // quotes. The new text therefore takes the place of the whole value and must be JSON by
    // itself, with its own quotes if it is a string. A field name the entry lacks is added.
    table[6][field] = "@@";
    std::string text = table.dump();
    text.replace(text.find("\"@@\""), 4, valueText);
    return text;
}

// Deep or huge tables, and huge values in the wrong place: a short message,
// no levels and no crash. A value nested a hundred thousand deep in a field
// used to overflow the stack while the message printed it.
TEST(Checker, DeepAndHugeTablesAndValuesGiveShortMessages) {
    // Kept as text throughout, so the test never builds a JSON value this deep itself.
    const std::string deepLists = repeat("[", 100000) + repeat("]", 100000);
    const std::string deepObjects = repeat("{\"a\":", 100000) + "1" + repeat("}", 100000);
    json hugeNote = plainTable();
    // The note alone is 4 x 1024 x 1024 = 4194304 bytes, so with the rest of the table around it
    // the text is over the limit.
    hugeNote[3]["note"] = std::string(4 * 1024 * 1024, 'n');
    // The table's list and the entry's object are two levels of nesting already. A value of 14
    // lists makes 16 and gets as far as the field's own check, while 15 makes 17 and is refused
    // for depth. Likewise the strings of 3 << 20 and 1 << 20 bytes stay under the size limit, so
    // it is the field's message that must cut them short.
    const std::pair<std::string, const char*> cases[] = {
        {deepLists, "the level table cannot be used: it is nested deeper than 16 levels"},
        {deepObjects, "the level table cannot be used: it is nested deeper than 16 levels"},
        {withField("movesleft", deepLists), "it is nested deeper than 16 levels"},
        {withField("note", deepObjects), "it is nested deeper than 16 levels"},
        {withField("movesleft", repeat("[", 15) + repeat("]", 15)), "it is nested deeper than 16 levels"},
        {withField("movesleft", repeat("[", 14) + repeat("]", 14)),
         "level 7: field \"movesleft\": [[[[[[[[[[[[[[]]]]]]]]]]]]]] is not a whole number"},
        {hugeNote.dump(), "the level table cannot be used: it is larger than 4194304 bytes"},
        {withField("ing", "\"" + std::string(3 << 20, 'x') + "\""),
         "level 7: field \"ing\": must be a list of cell numbers, not \"xxxx"},
        {withField("jelly", "[" + repeat("[1,2,3],", 100000) + "1]"), "level 7: field \"jelly\": [1,2,3] is not a"},
        {withField("id", "\"" + std::string(1 << 20, '7') + "\""), "level 7: field \"id\": \"7777"},
        {withField(std::string(1 << 20, 'k'), "1"), "level 7: field \"kkkk"},
    };
    for (const auto& [text, detail] : cases) {
        Levels levels;
        std::string error;
        EXPECT_FALSE(levels.load(text, error)) << detail;
        EXPECT_THAT(error, HasSubstr(detail));
        // The failure text is cut as well, so an overlong message does not flood the test output.
        EXPECT_LT(error.size(), 300u) << error.substr(0, 300);
        EXPECT_EQ(levels.count(), 0) << detail;
    }
}

TEST(Cells, NumbersRunUpEachColumnFromTheBottom) {
    // The numbering is (column - 1) x rows + row: cell 50 is 4 x 11 + 6, and cell 12 starts column
    // 2 just after the top of column 1.
    const BoardSize board{9, 11};
    struct Case {
        int cell, column, row;
    } cases[] = {{1, 1, 1}, {11, 1, 11}, {12, 2, 1}, {89, 9, 1}, {99, 9, 11}, {50, 5, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(cellNumber(board, c.column, c.row), c.cell);
        CellPlace at = cellPlace(board, c.cell);
        EXPECT_EQ(at.column, c.column) << c.cell;
        EXPECT_EQ(at.row, c.row) << c.cell;
    }
    // The six cases fix the direction of the numbering; going there and back over all 99 cells
    // shows that no two share a place.
    for (int cell = 1; cell <= 99; ++cell) {
        CellPlace at = cellPlace(board, cell);
        EXPECT_EQ(cellNumber(board, at.column, at.row), cell);
    }
    // Zero is the answer for a place off the board, as it is no cell's number. Row 12 of column 1
    // matters most: the bare formula would give 12, which is really column 2, row 1.
    EXPECT_EQ(cellNumber(board, 0, 1), 0);
    EXPECT_EQ(cellNumber(board, 10, 1), 0);
    EXPECT_EQ(cellNumber(board, 1, 12), 0);
    EXPECT_EQ(cellPlace(board, 0).column, 0);
    EXPECT_EQ(cellPlace(board, 100).row, 0);
}

// The other fields keep their defaults, which is enough because these tests compare only the three
// limits.
LevelDefinition withLimits(int moves, int expires, int target) {
    LevelDefinition l;
    l.movesleft = moves;
    l.expires = expires;
    l.scorecap = target;
    return l;
}

TEST(Modes, LevelTwoInEveryMode) {
    const LevelDefinition* two = shipped().lookup(2);
    ASSERT_NE(two, nullptr);
    // Moves and target shift by the same share in opposite directions. Easy adds 15 percent to 20
    // moves, giving 23, and takes 15 percent off 15000, giving 12750; Hard gives 18 moves and
    // 16500, a shift of 10 percent.
    struct Case {
        const char* mode;
        const char* label;
        int moves, target;
    } cases[] = {{"1", "Relax", 24, 12000},
                 {"2", "Easy", 23, 12750},
                 {"3", "Medium", 20, 15000},
                 {"4", "Hard", 18, 16500},
                 {"5", "Expert", 17, 17250}};
    for (const auto& c : cases) {
        Limits lim = adjustForMode(*two, c.mode);
        EXPECT_EQ(lim.movesleft, c.moves) << c.label;
        EXPECT_EQ(lim.scorecap, c.target) << c.label;
        EXPECT_EQ(lim.expires, -1) << c.label;
        EXPECT_EQ(modeLabel(c.mode), c.label);
    }
    EXPECT_EQ(modeLabel("6"), "");
}

// The level, the HUD and the driver know a mode by its code: each row's code
// plays as its mode and is named by it, and any other text is no mode at all,
// whose level keeps its own limits and has no name.
TEST(Modes, ACodeIsItsRowsModeAndAnyOtherTextIsNone) {
    // All three limits are set, so a change to any of them by an unknown code would show.
    const LevelDefinition timed = withLimits(30, 180, 10000);
    for (const ModeRow& row : modeTable()) {
        SCOPED_TRACE(row.code);
        // This must hold before the rest makes sense: the lines below compare what the code does
        // with what the mode does.
        ASSERT_EQ(modeOfCode(row.code), row.mode);
        EXPECT_STREQ(modeCode(row.mode), row.code);
        EXPECT_EQ(modeLabel(row.code), row.name);
        Limits byCode = adjustForMode(timed, row.code), byMode = adjustForMode(timed, row.mode);
        EXPECT_EQ(byCode.movesleft, byMode.movesleft);
        EXPECT_EQ(byCode.expires, byMode.expires);
        EXPECT_EQ(byCode.scorecap, byMode.scorecap);
        // The level has a clock of 180, so a negative result can only mean that the mode took the
        // clock away, which is what the row's flag has to say.
        EXPECT_EQ(byMode.expires < 0, !row.clock);
    }
    // Several of these are near misses, such as a padded "1", "01" and a mode's name. A code must
    // match exactly, with no trimming and no reading as a number.
    for (const char* unknown : {"", "0", "6", "9", "11", "01", " 1", "1 ", "Relax", "-1"}) {
        SCOPED_TRACE(std::string("\"") + unknown + "\"");
        EXPECT_FALSE(modeOfCode(unknown).has_value());
        EXPECT_EQ(modeLabel(unknown), "");
        Limits kept = adjustForMode(timed, std::string(unknown));
        EXPECT_EQ(kept.movesleft, 30);
        EXPECT_EQ(kept.expires, 180);
        EXPECT_EQ(kept.scorecap, 10000);
    }
}

TEST(Modes, FractionsAreDroppedAndMissingLimitsStayMissing) {
    const LevelDefinition swaps30 = withLimits(30, -1, -1);
    EXPECT_EQ(adjustForMode(swaps30, "2").movesleft, 34);  // 34.5
    EXPECT_EQ(adjustForMode(swaps30, "5").movesleft, 25);  // 25.5

    const LevelDefinition clock180 = withLimits(-1, 180, -1);
    // Relax removes the clock instead of stretching it. The others scale 180 by 1.15, 1, 0.9 and
    // 0.85.
    struct Case {
        const char* mode;
        int expires;
    } clocks[] = {{"1", -1}, {"2", 207}, {"3", 180}, {"4", 162}, {"5", 153}};
    for (const auto& c : clocks) EXPECT_EQ(adjustForMode(clock180, c.mode).expires, c.expires) << c.mode;
    EXPECT_EQ(adjustForMode(withLimits(-1, 0, -1), "1").expires, -1) << "Relax has no clock, not even a zero one";

    // A missing limit must be passed over before any scaling: in Expert, -1 x 0.85 is -0.85, which
    // would drop to 0 and turn no limit into a limit of nothing.
    const LevelDefinition none = withLimits(-1, -1, -1);
    const LevelDefinition odd = withLimits(37, 173, 12345);
    for (const char* mode : {"1", "2", "3", "4", "5"}) {
        Limits lim = adjustForMode(none, mode);
        EXPECT_EQ(lim.movesleft, -1) << mode;
        EXPECT_EQ(lim.expires, -1) << mode;
        EXPECT_EQ(lim.scorecap, -1) << mode;
    }
    // The Medium code and texts that are no code, among them the word Medium itself, must give the
    // same result: the level's own limits.
    for (const char* mode : {"3", "", "0", "6", "Medium"}) {
        Limits lim = adjustForMode(odd, mode);
        EXPECT_EQ(lim.movesleft, 37) << mode;
        EXPECT_EQ(lim.expires, 173) << mode;
        EXPECT_EQ(lim.scorecap, 12345) << mode;
    }
    // Expert: 37 - 5.55, 173 - 25.95, 12345 + 1851.75; Easy 37 + 5.55; Hard 173 - 17.3.
    Limits expert = adjustForMode(odd, "5");
    // The exact results are 31.45, 147.05 and 14196.75. The target is the telling one, since
    // rounding would give 14197.
    EXPECT_EQ(expert.movesleft, 31);
    EXPECT_EQ(expert.expires, 147);
    EXPECT_EQ(expert.scorecap, 14196);
    EXPECT_EQ(adjustForMode(odd, "2").movesleft, 42);
    EXPECT_EQ(adjustForMode(odd, "4").expires, 155);
}

}  // namespace
