// What a settled board still holds of a level's objectives: the board model
// counts it over the cells, and the level's goals judge the turn by it.
#pragma once

namespace game {

struct BoardLeft {
    bool popcorn = false;  // an ingredient not yet brought down
    int pulp = 0;          // pulp strength left, four for each twirl
    int nets = 0;          // balloons still in a net
};

}  // namespace game
