// level: what special balloons do. A striped balloon clears its row or its
// column, a wrapped balloon clears its eight neighbours twice, a colour bomb
// acts only when swapped; specials caught in another's blast go off in the
// same resolve, and two specials swapped onto each other combine. The board
// model decides which cells each hits and writes the marks; the level plays
// the glows, pulls and spins, and the resolve then bursts the marked cells.
#include "board/level.h"

namespace game {

using namespace eng;

// A wrapped balloon's burst, as the board tells it: the first one glows and
// turns; the second leaves the rest to the resolve.
void Level::blowwrapped(int k) { board_.wrappedBurst(k, *this); }

void Level::wrappedBurst(int k, bool first) {
    if (!first) return;
    hitjelly(k);
    keysound_.wrapper();
    if (PieceRef p = pieceAt(k)) {
        sparkle(p, "star", 40);
        boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 1.5f, .yScale = 1.5f, .rotation = 180.0f}, 200));
    }
}

// A resolve-only scan that a combination schedules; until it starts the
// board counts as cascading.
void Level::scheduleResolve(double delay) {
    // The scan will use marks_ as they stand now. While cascading is set, touchpiece starts no
    // swap; startswap would cancel oneShots_ and this timer with it.
    pendingResolveOnly_ = true;
    status_.cascading = true;
    oneShots_.add(rt_.timers().after(delay, [this] {
        pendingResolveOnly_ = false;
        scanboard(true);
    }));
}

void Level::spinBomb(const PieceRef& bomb, float grow, double firstMs) {
    bomb->view->toFront();
    sparkle(bomb, "star", 70);
    // Held weakly because the piece may be gone before the first tween ends: with firstMs at 300
    // the whole spin takes 600 ms, while the resolve is due after 500.
    std::weak_ptr<Piece> weak = bomb;
    boardAnims_.add(rt_.tweens().to(bomb->view, TweenTo{.xScale = grow, .yScale = grow, .rotation = 360.0f}, firstMs, [this, weak] {
        if (auto q = weak.lock())
            boardAnims_.add(rt_.tweens().to(q->view, TweenTo{.xScale = 1.0f, .yScale = 1.0f, .rotation = 720.0f}, 300));
    }));
}

// Moves only the view; the piece keeps its cell and index. The random share of the duration makes
// the balloons arrive at different times.
void Level::attract(const PieceRef& p, const PieceRef& bomb) {
    p->view->toFront();
    bomb->view->toFront();
    Random& rnd = rt_.random();
    boardAnims_.add(rt_.tweens().to(p->view,
                                    TweenTo{.x = bomb->view->x, .y = bomb->view->y, .xScale = 0.8f, .yScale = 0.8f,
                                            .rotation = p->view->rotation + 360},
                                    100 + rnd.random(500)));
}

// Two specials swapped onto each other: the board names the combination of
// the pair's kinds, and each has one function here that plays it.
Level::ComboPlay Level::comboPlay(Combo combo) {
    switch (combo) {
        case Combo::Stripes: return &Level::comboStripes;
        case Combo::StripedWrapped: return &Level::comboStripedWrapped;
        case Combo::Wrappers: return &Level::comboWrappers;
        case Combo::Bombs: return &Level::comboBombs;
        case Combo::BombStriped: return &Level::comboBombStriped;
        case Combo::BombWrapped: return &Level::comboBombWrapped;
        case Combo::BombColour: return &Level::comboBombColour;
        case Combo::None: break;
    }
    return nullptr;
}

bool Level::docombo(int o, int d) {
    if (!cell(o).candy || !cell(d).candy) return false;
    ComboPlay combo = comboPlay(BoardModel::comboFor(cell(o).special, cell(d).special));
    return combo && (this->*combo)(o, d);
}

bool Level::comboStripes(int o, int d) {
    board_.countCombo();
    board_.crossStripes(o, d);
    scanboard(true);
    return true;
}

bool Level::comboStripedWrapped(int o, int d) {
    board_.countCombo();
    board_.stripesAndWrapped(o, d);
    scanboard(true);
    return true;
}

bool Level::comboWrappers(int o, int d) {
    board_.countCombo();
    board_.implodeSquare(o, d, *this);
    scheduleResolve(500);
    return true;
}

void Level::pieceImploding(int k) {
    boardAnims_.add(rt_.tweens().to(pieceAt(k)->view, TweenTo{.xScale = 2.0f, .yScale = 2.0f}, 500));
}

// Two colour bombs: every piece is drawn to the origin's bomb and the whole
// board goes.
bool Level::comboBombs(int o, int d) {
    PieceRef op = pieceAt(o);
    board_.marks().clear();
    board_.countCombo();
    keysound_.vacuum();
    status_.cascading = true;
    for (int k : board_.drawnToBomb(o)) attract(pieceAt(k), op);
    spinBomb(op, 2.5f, 400);
    board_.clearBoard(o, d);
    scheduleResolve(500);
    return true;
}

void Level::startBombCombo() {
    board_.marks().clear();
    board_.countCombo();
    keysound_.vacuum();
    status_.cascading = true;
}

void Level::endBombCombo(int bombCell) {
    board_.spendBomb(bombCell);
    scheduleResolve(500);
}

// Every free piece of the colour becomes a new piece of the other's kind (a
// striped one turned as the other is), and the bomb spins.
void Level::paintColour(Colour colour, Special kind, Direction direction, const PieceRef& bomb) {
    board_.paintColour(colour, kind, direction, *this);
    bomb->view->toFront();
    spinBomb(bomb, 2.5f, 300);
}

BoardPieceRef Level::paintedPiece(int k, Special kind) {
    destroyPiece(pieceAt(k));
    return newpiece(k, view(k).x, view(k).y, 0, kind, true, false, false, false);
}

// A painted piece swells a little; a striped one lies the way of its stripe.
void Level::piecePainted(int k) {
    PieceRef p = pieceAt(k);
    p->origx = p->view->x;
    p->origy = p->view->y;
    if (p->special == Special::Striped) {
        p->addrotation = p->direction == Direction::Horizontal ? 90 : 0;
        p->view->rotation = p->addrotation;
    }
    boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 1.3f, .yScale = 1.3f}, 500));
}

// A colour bomb and a striped balloon: every piece of the striped one's
// colour turns striped and goes off at once.
bool Level::comboBombStriped(int o, int d) {
    bombPaints(o, d, Special::Striped, [this](Colour colour) {
        for (int k : board_.fireColourStripes(colour)) {
            PieceRef p = pieceAt(k);
            p->view->xScale = p->view->yScale = 1.5f;
            p->view->toBack();
        }
    });
    return true;
}

// A colour bomb and a wrapped balloon: every piece of the wrapped one's
// colour turns wrapped, to go off when the board resolves.
bool Level::comboBombWrapped(int o, int d) {
    bombPaints(o, d, Special::Wrapped, [this](Colour colour) { board_.wrapColour(colour); });
    return true;
}

// The colour bomb of the pair paints every piece of its partner's colour
// with the partner's kind, `then` sets what the painted pieces do, and the
// bomb is spent.
void Level::bombPaints(int o, int d, Special kind, const std::function<void(Colour)>& then) {
    int bombCell = board_.bombOf(o, d);
    BoardCell& other = cell(bombCell == o ? d : o);
    PieceRef bomb = pieceAt(bombCell);
    const Colour colour = other.ctypeid;
    startBombCombo();
    paintColour(colour, kind, other.candy ? other.candy->direction : Direction::None, bomb);
    then(colour);
    endBombCombo(bombCell);
}

// A colour bomb and a plain piece (or any other kind): every piece of that
// colour is drawn to the bomb and goes.
bool Level::comboBombColour(int o, int d) {
    int bombCell = board_.bombOf(o, d);
    BoardCell& other = cell(bombCell == o ? d : o);
    PieceRef bomb = pieceAt(bombCell);
    if (!BoardModel::bombTakes(other)) return false;
    const Colour colour = other.ctypeid;
    startBombCombo();
    for (int k : board_.takenByBomb(colour)) {
        hitjelly(k);
        attract(pieceAt(k), bomb);
    }
    spinBomb(bomb, 2.5f, 300);
    board_.takeColour(colour);
    endBombCombo(bombCell);
    return true;
}

}  // namespace game
