// The board model's building: what each blocker, hole, pulp, mystery and
// drawn special puts on its cell when a level starts (or a mystery leaves
// its blocker). Whoever shows the board makes the piece; the model gives it
// its part.
#include "board/model/board_model.h"

namespace game {

BoardPieceRef BoardModel::fillCell(int k, Colour colour, eng::Random& rnd, const PieceMaker& make) {
    BoardCell& c = cell(k);
    // A given colour is taken as it is; None has one drawn that avoids a run of three. Either way
    // it must be in the cell before make() runs, since the piece is built from the cell.
    c.ctypeid = colour != Colour::None ? colour : drawColour(k, false, rnd);
    BoardPieceRef p = make();
    initPiece(*p, c);
    c.candy = p;
    p->index = k;
    // The reset from here on wipes any hole, special or blocker, so those must be placed after the
    // fill.
    c.isBlackhole = false;
    c.currentmove = false;
    c.special = Special::None;
    c.blockers = {};
    p->direction = Direction::None;
    return p;
}

// Unlike fillCell, this relies on the colour already in the cell and leaves its special and
// blockers alone.
BoardPieceRef BoardModel::placeBalloon(int k, const PieceMaker& make) {
    BoardCell& c = cell(k);
    BoardPieceRef p = make();
    initPiece(*p, c);
    c.candy = p;
    p->index = k;
    return p;
}

BoardPieceRef BoardModel::placeIngredient(int k, const PieceMaker& make) {
    BoardCell& c = cell(k);
    c.ctypeid = Colour::Ingredient;
    BoardPieceRef p = make();
    initPiece(*p, c);
    p->index = k;
    p->blockers.ingredient = c.blockers.ingredient = true;
    c.candy = p;
    return p;
}

BoardPieceRef BoardModel::placeBlock(int k, bool twirl, const PieceMaker& make) {
    BoardCell& c = cell(k);
    (twirl ? c.blockers.twirl : c.blockers.icing) = true;
    c.ctypeid = Colour::Block;
    BoardPieceRef p = make();
    initPiece(*p, c);
    (twirl ? p->blockers.twirl : p->blockers.icing) = true;
    p->ctypeid = Colour::Block;
    p->index = k;
    c.candy = p;
    return p;
}

bool BoardModel::placeNet(int k) {
    BoardCell& c = cell(k);
    if (!c.candy) return false;
    // Cell and piece each carry the flag and must agree, so the piece has to stand here first.
    c.blockers.net = c.candy->blockers.net = true;
    return true;
}

void BoardModel::placeHole(int k) {
    BoardCell& c = cell(k);
    if (c.candy) c.candy->ctypeid = Colour::Hole;
    c.ctypeid = Colour::Hole;
    c.isBlackhole = true;
}

BoardPieceRef BoardModel::placeMystery(int k, MysteryItem item, const PieceMaker& make) {
    BoardCell& c = cell(k);
    c.blockers.mystery = true;
    BoardPieceRef p = make();
    initPiece(*p, c);
    p->blockers.mystery = true;
    p->index = k;
    // The item is kept on the piece alone, and only after make() has returned; the cell just knows
    // it holds a mystery.
    p->theitem = item;
    c.candy = p;
    return p;
}

BoardPieceRef BoardModel::placeSpecial(int k, Special special, Direction direction, const PieceMaker& make) {
    BoardCell& c = cell(k);
    // Striped and wrapped balloons keep the colour the cell already has. The cell's special is
    // still the old one while make() runs.
    if (special == Special::Bomb) c.ctypeid = Colour::Bomb;
    BoardPieceRef p = make();
    initPiece(*p, c);
    p->special = c.special = special;
    p->ctypeid = c.ctypeid;
    p->index = k;
    p->direction = direction;
    c.candy = p;
    return p;
}

// Only the piece and colour go; special and blockers stay as they were.
void BoardModel::emptyCell(int k) {
    BoardCell& c = cell(k);
    c.candy = nullptr;
    c.ctypeid = Colour::None;
}

}  // namespace game
