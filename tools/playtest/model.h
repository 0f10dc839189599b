// The play-tester's picture of a board: the cells as the driver's `state`
// shows them in tokens, the swaps the game takes on such a board, and a
// one-wave estimate of what a swap does for the level's objectives.
//
// It reads only what a player sees (a mystery balloon's hidden item is
// ignored) and never the game's own objects: the bot plays from outside.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace playtest {

struct Cell {
    // 'c' a balloon, 'Z' a colour bomb, '*' popcorn, 'T' a twirl, 'I' an
    // icing, '-' a hole, '.' a cell waiting for its refill.
    char kind = '.';
    char colour = 0;   // 'a'..'f' on a balloon
    char special = 0;  // on a balloon: 'V', 'H' striped, 'W' wrapped, 'X' wrapped after its first burst
    bool net = false;
    bool mystery = false;
    int pulp = 0;
};

enum class Dir { Left, Right, Up, Down };
const char* dirName(Dir d);

struct Swap {
    int cell = 0;  // the dragged piece's cell number
    Dir dir = Dir::Right;
};

class Board {
public:
    // Rows top first, in the driver's tokens; false with `error` when a
    // token is not one of them.
    bool parse(const std::vector<std::string>& rowsTopFirst, std::string& error);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Cell numbers count up each column from the bottom row, columns from the left.
    int index(int col, int row) const { return (col - 1) * rows_ + row; }
    int column(int k) const { return (k - 1) / rows_ + 1; }
    int row(int k) const { return (k - 1) % rows_ + 1; }
    bool inside(int col, int row) const { return col >= 1 && col <= columns_ && row >= 1 && row <= rows_; }
    const Cell& at(int k) const { return cells_[static_cast<size_t>(k - 1)]; }
    Cell& at(int k) { return cells_[static_cast<size_t>(k - 1)]; }
    // The neighbour in a direction (up is towards the top row); 0 off the board.
    int neighbour(int k, Dir d) const;

    // Counts of what the level still asks for.
    int pulpLayers() const;
    int pulpCells() const;
    int twirls() const;
    int popcorn() const;
    int nets() const;

private:
    int columns_ = 0, rows_ = 0;
    std::vector<Cell> cells_;
};

// Whether the game takes the swap: the dragged piece may move (a balloon,
// bomb or popcorn, not in a net), the other cell holds a piece that may be
// swapped into (not a hole, twirl, icing or netted balloon), and the swap
// either combines two specials (a colour bomb with nearly anything) or
// leaves a run of three or more of a colour somewhere on the board.
bool legal(const Board& b, const Swap& s);
std::vector<Swap> legalSwaps(const Board& b);

// What one swap's first wave does, by the model's count.
struct Effect {
    int cleared = 0;      // cells burst or blasted
    int pulpHits = 0;     // layers of pulp taken off
    int pulpCleared = 0;  // cells whose last layer goes
    int twirlHits = 0;
    int icingHits = 0;
    int netsFreed = 0;
    int popcornDrop = 0;     // rows the popcorn falls, summed
    int popcornLanded = 0;   // popcorn that reaches the bottom row
    int stripedMade = 0, wrappedMade = 0, bombsMade = 0;
    bool combination = false;
    int64_t points = 0;   // an estimate of the points of the wave
    int lowestRow = 0;    // the lowest row the swap touches (cascades start low)
};
Effect estimate(const Board& b, const Swap& s);

// What the level still asks for, by which the weights are chosen.
struct Needs {
    bool score = false;  // the target is not reached yet
    bool pulp = false, twirls = false, popcorn = false, nets = false;
};

// The greedy choice: the legal swap whose estimated effect does most for
// what the level still needs; ties are broken by `rng`. Swaps listed in
// `refused` (the game did not take them) are passed over. Returns false when
// no legal swap is left.
bool choose(const Board& b, const Needs& needs, std::mt19937& rng, const std::vector<Swap>& refused, Swap& out);
double value(const Effect& e, const Needs& needs, int rows);

}  // namespace playtest
