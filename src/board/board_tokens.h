// Boards drawn as text, one token per cell (the scenario driver's `board`
// and `state` use them): "c" a balloon, "aH" a striped balloon that clears its
// row, "bn" a netted balloon, "dm:PIE" a mystery balloon hiding an icing,
// "e^2" a balloon on pulp of strength 2, "T" a twirl, "-" a hole ...
#pragma once

#include <string>
#include <vector>

#include "board/level.h"
#include "board/levels.h"

namespace game {

struct DrawnBoard {
    LevelDefinition def;
    std::vector<PresetCell> cells;  // in cell-number order
};

// Rows top row first, tokens separated by single blanks. False with a message
// naming the row and column of the first bad token.
bool parseBoard(const std::vector<std::string>& rowsTopFirst, DrawnBoard& out, std::string& error);

}  // namespace game
