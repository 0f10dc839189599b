// The level table (module `levels`): sixty level definitions read from
// leveldefs.json, checked strictly when they are loaded, and the way each
// difficulty mode adjusts a level's swap limit, time limit and target score.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace game {

enum class Mode;  // shell/modes.h

struct BoardSize {
    int columns = 9;
    int rows = 11;
};

// A cell number counts up each column from the bottom row, columns from the
// left: (column - 1) * rows + row, both starting at 1.
struct CellPlace {
    int column = 0;
    int row = 0;
};
int cellNumber(const BoardSize& size, int column, int row);
CellPlace cellPlace(const BoardSize& size, int cell);

// Whether a run of three can ever form on a board with these holes: three
// cells side by side in a row or in a column, none of them a hole. Holes stay
// holes for the whole level, so on a board without such a line nothing ever
// bursts, no special is ever made and no score is ever earned: the level could
// never be won. Cells outside the board in `holes` are ignored.
bool roomForARun(const BoardSize& size, const std::vector<int>& holes);

struct JellyCell {
    int cell = 0;
    int strength = 0;  // hits needed to clear the pulp, 1 to 3
};

// One entry of the table. Lists may be empty; a limit of -1 means none.
struct LevelDefinition {
    std::string id;
    BoardSize boardsize;
    std::vector<int> blackhole;
    std::vector<JellyCell> jelly;
    std::vector<int> ing;
    std::vector<int> twirl;
    std::vector<int> icing;
    std::vector<int> lock;
    std::vector<int> mystery;
    int movesleft = -1;
    int expires = -1;
    int scorecap = -1;
    std::string note;  // what the level teaches or asks, for whoever edits the table
};

class Levels {
public:
    // The number of levels that level selection offers.
    static constexpr int kLevelCount = 60;

    // Parses the text (within the level table's caps on size and nesting,
    // see shell/jsonfile.h) and checks the whole table. On any problem the
    // table is left empty and `error` names the first one, with the level
    // and the field.
    bool load(const std::string& jsonText, std::string& error);
    // Checks a table already read through the JSON reader (readJsonFile with
    // kLevelTableCaps), the same way.
    bool loadTable(const nlohmann::json& table, std::string& error);

    // Level n, counting from 1; nullptr when there is no such level.
    const LevelDefinition* lookup(int n) const;
    int count() const;

private:
    std::vector<LevelDefinition> levels_;
};

struct Limits {
    int movesleft = -1;
    int expires = -1;
    int scorecap = -1;
};

// The level's limits as a mode plays them (the modes' table, shell/modes.h).
Limits adjustForMode(const LevelDefinition& level, Mode mode);
// The same for a mode's code ("1" Relax to "5" Expert); an unknown code
// plays the level's own limits.
Limits adjustForMode(const LevelDefinition& level, const std::string& modeId);

// "Relax", "Easy", "Medium", "Hard" or "Expert"; "" for an unknown mode code.
std::string modeLabel(const std::string& modeId);

}  // namespace game
