// level: what special balloons do. A striped balloon clears its row or its
// column, a wrapped balloon clears its eight neighbours twice, a colour bomb
// acts only when swapped; specials caught in another's blast go off in the
// same resolve, and two specials swapped onto each other combine. All of it
// writes marks and sets the pieces' outtype and wasspecial; the resolve then
// bursts the marked cells and popout animates each burst.
#include <algorithm>
#include <optional>

#include "board/level.h"

namespace game {

using namespace eng;

bool Level::canblast(int k) const {
    if (!hasCell(k)) return false;
    const BoardCell& c = cell(k);
    if (c.isBlackhole || c.blockers.ingredient || c.special == Special::WrappedSpent) return false;
    return !c.candy || c.candy->ctypeid != Colour::Bomb;
}

void Level::blastLine(const std::vector<int>& line, Exit outtype) {
    bool blockerHit = false;
    for (int k : line) {
        if (!canblast(k)) continue;
        BoardCell& c = cell(k);
        if (c.blockers.block()) {
            if (blockerHit) continue;
            blockerHit = true;
        }
        marks_[k] = Mark::Clear;
        if (!c.blockers.net) {
            c.ctypeid = Colour::None;
            if (c.candy) c.candy->outtype = outtype;
        }
    }
}

void Level::blastrow(int k) {
    int r = row(k);
    std::vector<int> line;
    for (int col = 1; col <= columns_; ++col) line.push_back(indexOf(col, r));
    blastLine(line, Exit::RowBlast);
}

void Level::blastcolumn(int k) {
    int col = column(k);
    std::vector<int> line;
    for (int r = rows_; r >= 1; --r) line.push_back(indexOf(col, r));
    blastLine(line, Exit::ColumnBlast);
}

void Level::blowwrapped(int k) {
    BoardCell& c = cell(k);
    PieceRef p = c.candy;
    if (c.special == Special::WrappedSpent || (p && p->special == Special::WrappedSpent)) {
        if (p) {
            p->special = Special::None;
            p->wasspecial = SpentAs::Wrapped;
        }
        c.special = Special::None;
        marks_[k] = Mark::Clear;
    } else {
        hitjelly(k);
        keysound_.wrapper();
        c.special = Special::WrappedSpent;
        if (p) {
            p->special = Special::WrappedSpent;
            c.ctypeid = p->ctypeid;
        }
        marks_[k] = Mark::None;
        if (p) {
            sparkle(p, "star", 40);
            boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 1.5f, .yScale = 1.5f, .rotation = 180.0f}, 200));
        }
    }
    int col = column(k), r = row(k);
    struct Step {
        int dc, dr;
        Exit outtype;
    } steps[] = {{-1, 0, Exit::West}, {-1, 1, Exit::NorthWest}, {-1, -1, Exit::SouthWest}, {1, 0, Exit::East},
                 {1, 1, Exit::NorthEast}, {1, -1, Exit::SouthEast}, {0, 1, Exit::North}, {0, -1, Exit::South}};
    for (const auto& s : steps) {
        int nc = col + s.dc, nr = r + s.dr;
        if (nc < 1 || nc > columns_ || nr < 1 || nr > rows_) continue;
        int n = indexOf(nc, nr);
        if (!canblast(n)) continue;
        marks_[n] = Mark::Clear;
        BoardCell& o = cell(n);
        if (!o.blockers.net && o.candy) o.candy->outtype = s.outtype;
    }
}

void Level::chainit() {
    for (bool again = true; again;) {
        again = false;
        for (int r = 1; r <= rows_; ++r) {
            for (int col = 1; col <= columns_; ++col) {
                int k = indexOf(col, r);
                auto it = marks_.find(k);
                if (it == marks_.end() || it->second != Mark::Clear) continue;
                PieceRef p = cell(k).candy;
                if (!p) continue;
                if (p->special == Special::Striped) {
                    status_.cascaders += 1;
                    p->special = Special::None;
                    p->wasspecial = SpentAs::Striped;
                    if (p->direction == Direction::Horizontal)
                        blastrow(k);
                    else
                        blastcolumn(k);
                    again = true;
                } else if (p->special == Special::Wrapped) {
                    status_.cascaders += 1;
                    blowwrapped(k);
                    again = true;
                }
            }
        }
    }
}

// A resolve-only scan that a combination schedules; until it starts the
// board counts as cascading.
void Level::scheduleResolve(double delay) {
    pendingResolveOnly_ = true;
    status_.cascading = true;
    oneShots_.add(rt_.timers().after(delay, [this] {
        pendingResolveOnly_ = false;
        scanboard(true);
    }));
}

// The bomb's own burst when a combination ends: it goes with the rest.
void Level::spendBomb(int b) {
    BoardCell& bc = cell(b);
    bc.special = Special::None;
    bc.ctypeid = Colour::None;
    if (bc.candy) {
        bc.candy->special = Special::None;
        bc.candy->wasspecial = SpentAs::Bomb;
    }
    marks_[b] = Mark::Clear;
}

void Level::spinBomb(const PieceRef& bomb, float grow, double firstMs) {
    bomb->view->toFront();
    sparkle(bomb, "star", 70);
    std::weak_ptr<Piece> weak = bomb;
    boardAnims_.add(rt_.tweens().to(bomb->view, TweenTo{.xScale = grow, .yScale = grow, .rotation = 360.0f}, firstMs, [this, weak] {
        if (auto q = weak.lock())
            boardAnims_.add(rt_.tweens().to(q->view, TweenTo{.xScale = 1.0f, .yScale = 1.0f, .rotation = 720.0f}, 300));
    }));
}

void Level::attract(const PieceRef& p, const PieceRef& bomb) {
    p->view->toFront();
    bomb->view->toFront();
    Random& rnd = rt_.random();
    boardAnims_.add(rt_.tweens().to(p->view,
                                    TweenTo{.x = bomb->view->x, .y = bomb->view->y, .xScale = 0.8f, .yScale = 0.8f,
                                            .rotation = p->view->rotation + 360},
                                    100 + rnd.random(500)));
}

// Two specials swapped onto each other. Each pair of kinds that combines has
// one function; the first rule naming the pair (in either order, an empty
// kind for any kind) decides. A function may still find that the pair does
// not combine.
Level::Combo Level::comboFor(Special a, Special b) {
    struct Rule {
        std::optional<Special> first, second;
        Combo combo;
    };
    const std::optional<Special> any;
    static const Rule rules[] = {
        {Special::Striped, Special::Striped, &Level::comboStripes},
        {Special::Striped, Special::Wrapped, &Level::comboStripedWrapped},
        {Special::Wrapped, Special::Wrapped, &Level::comboWrappers},
        {Special::Bomb, Special::Bomb, &Level::comboBombs},
        {Special::Bomb, Special::Striped, &Level::comboBombStriped},
        {Special::Bomb, Special::Wrapped, &Level::comboBombWrapped},
        {Special::Bomb, any, &Level::comboBombColour},
    };
    auto fits = [](const std::optional<Special>& rule, Special kind) { return !rule || *rule == kind; };
    for (const Rule& r : rules)
        if ((fits(r.first, a) && fits(r.second, b)) || (fits(r.first, b) && fits(r.second, a))) return r.combo;
    return nullptr;
}

bool Level::docombo(int o, int d) {
    if (!cell(o).candy || !cell(d).candy) return false;
    Combo combo = comboFor(cell(o).special, cell(d).special);
    return combo && (this->*combo)(o, d);
}

// Two striped: a cross through the destination.
bool Level::comboStripes(int o, int d) {
    BoardCell &oc = cell(o), &dc = cell(d);
    PieceRef op = oc.candy, dp = dc.candy;
    marks_.clear();
    status_.cascaders += 1;
    oc.special = dc.special = op->special = dp->special = Special::None;
    op->wasspecial = dp->wasspecial = SpentAs::Striped;
    blastcolumn(d);
    blastrow(d);
    scanboard(true);
    return true;
}

// Striped and wrapped: three rows through the origin and three columns
// through the destination.
bool Level::comboStripedWrapped(int o, int d) {
    PieceRef op = cell(o).candy, dp = cell(d).candy;
    marks_.clear();
    status_.cascaders += 1;
    op->special = dp->special = Special::None;
    op->wasspecial = dp->wasspecial = SpentAs::StripedWrapped;
    blastcolumn(d);
    blastrow(o);
    if (row(o) > 1) blastrow(o - 1);
    if (row(o) < rows_) blastrow(o + 1);
    if (column(d) < columns_) blastcolumn(d + rows_);
    if (column(d) > 1) blastcolumn(d - rows_);
    scanboard(true);
    return true;
}

// Two wrapped: the seven by seven square around the origin implodes.
bool Level::comboWrappers(int o, int d) {
    BoardCell &oc = cell(o), &dc = cell(d);
    PieceRef op = oc.candy, dp = dc.candy;
    marks_.clear();
    status_.cascaders += 1;
    int c0 = column(o), r0 = row(o);
    for (int col = std::max(1, c0 - 3); col <= std::min(columns_, c0 + 3); ++col) {
        for (int r = std::max(1, r0 - 3); r <= std::min(rows_, r0 + 3); ++r) {
            int k = indexOf(col, r);
            if (!canblast(k)) continue;
            marks_[k] = Mark::Clear;
            BoardCell& c = cell(k);
            if (!c.blockers.net && c.candy) {
                c.ctypeid = Colour::None;
                c.candy->outtype = Exit::Implode;
                boardAnims_.add(rt_.tweens().to(c.candy->view, TweenTo{.xScale = 2.0f, .yScale = 2.0f}, 500));
            }
        }
    }
    op->special = dp->special = Special::None;
    oc.special = dc.special = Special::None;
    op->wasspecial = SpentAs::TwoWrapped;
    scheduleResolve(500);
    return true;
}

// Two colour bombs: every piece is drawn to the origin's bomb and the whole
// board goes.
bool Level::comboBombs(int o, int d) {
    BoardCell& oc = cell(o);
    PieceRef op = oc.candy, dp = cell(d).candy;
    marks_.clear();
    status_.cascaders += 1;
    keysound_.vacuum();
    status_.cascading = true;
    oc.special = Special::None;
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (k == o || c.isBlackhole || c.blockers.ingredient || c.blockers.net || !c.candy) continue;
        attract(c.candy, op);
    }
    spinBomb(op, 2.5f, 400);
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (c.isBlackhole || c.blockers.ingredient) continue;
        marks_[k] = Mark::Clear;
        if (!c.blockers.net) {
            c.ctypeid = Colour::None;
            c.special = Special::None;
            if (c.candy) {
                c.candy->ctypeid = Colour::None;
                c.candy->special = Special::None;
                c.candy->outtype = Exit::Simple;
            }
        }
    }
    op->wasspecial = dp->wasspecial = SpentAs::TwoBombs;
    scheduleResolve(500);
    return true;
}

namespace {

// Whether a cell holds a piece of the colour a bomb takes.
bool ofColour(const BoardCell& c, Colour colour) {
    return c.ctypeid == colour && !c.isBlackhole && !c.blockers.ingredient;
}

}  // namespace

// A colour bomb and a piece of another kind: which of the two cells is the bomb.
int Level::bombOf(int o, int d) { return cell(o).special == Special::Bomb ? o : d; }

void Level::startBombCombo() {
    marks_.clear();
    status_.cascaders += 1;
    keysound_.vacuum();
    status_.cascading = true;
}

void Level::endBombCombo(int bombCell) {
    spendBomb(bombCell);
    scheduleResolve(500);
}

// Every free piece of the colour becomes a new piece of the other's kind (a
// striped one turned as the other is), and the bomb spins.
void Level::paintColour(Colour colour, Special kind, Direction direction, const PieceRef& bomb) {
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour) || c.blockers.net || c.blockers.mystery) continue;
        destroyPiece(c.candy);
        PieceRef p = newpiece(k, c.x, c.y, 0, kind, true, false, false, false);
        c.candy = p;
        p->index = k;
        p->origx = p->view->x;
        p->origy = p->view->y;
        if (kind == Special::Striped) {
            p->special = c.special = Special::Striped;
            p->direction = direction;
            p->addrotation = direction == Direction::Horizontal ? 90 : 0;
            p->view->rotation = p->addrotation;
        }
        boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 1.3f, .yScale = 1.3f}, 500));
    }
    bomb->view->toFront();
    spinBomb(bomb, 2.5f, 300);
}

// A colour bomb and a striped balloon: every piece of the striped one's
// colour turns striped and goes off at once.
bool Level::comboBombStriped(int o, int d) {
    int bombCell = bombOf(o, d);
    BoardCell& other = cell(bombCell == o ? d : o);
    PieceRef bomb = cell(bombCell).candy;
    const Colour colour = other.ctypeid;
    startBombCombo();
    paintColour(colour, Special::Striped, other.candy ? other.candy->direction : Direction::None, bomb);
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour)) continue;
        marks_[k] = Mark::Clear;
        if (c.blockers.net || c.blockers.mystery || !c.candy) continue;
        if (c.candy->direction == Direction::Vertical)
            blastcolumn(k);
        else
            blastrow(k);
        c.candy->special = Special::None;
        c.candy->wasspecial = SpentAs::Striped;
        c.ctypeid = Colour::None;
        c.candy->view->xScale = c.candy->view->yScale = 1.5f;
        c.candy->view->toBack();
    }
    endBombCombo(bombCell);
    return true;
}

// A colour bomb and a wrapped balloon: every piece of the wrapped one's
// colour turns wrapped, to go off when the board resolves.
bool Level::comboBombWrapped(int o, int d) {
    int bombCell = bombOf(o, d);
    BoardCell& other = cell(bombCell == o ? d : o);
    PieceRef bomb = cell(bombCell).candy;
    const Colour colour = other.ctypeid;
    startBombCombo();
    paintColour(colour, Special::Wrapped, other.candy ? other.candy->direction : Direction::None, bomb);
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour)) continue;
        marks_[k] = Mark::Clear;
        if (c.blockers.net || c.blockers.mystery || !c.candy) continue;
        c.special = c.candy->special = Special::Wrapped;
    }
    endBombCombo(bombCell);
    return true;
}

// A colour bomb and a plain piece (or any other kind): every piece of that
// colour is drawn to the bomb and goes. An ingredient or a mystery piece
// without a kind is left to the scan.
bool Level::comboBombColour(int o, int d) {
    int bombCell = bombOf(o, d);
    BoardCell& other = cell(bombCell == o ? d : o);
    PieceRef bomb = cell(bombCell).candy;
    if (other.special == Special::None && (other.blockers.ingredient || other.blockers.mystery)) return false;
    const Colour colour = other.ctypeid;
    startBombCombo();
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour) || c.special != Special::None || c.blockers.net || c.blockers.mystery || !c.candy)
            continue;
        hitjelly(k);
        attract(c.candy, bomb);
    }
    spinBomb(bomb, 2.5f, 300);
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour)) continue;
        marks_[k] = Mark::Clear;
        if (!c.blockers.net && !c.blockers.mystery) c.ctypeid = Colour::None;
    }
    endBombCombo(bombCell);
    return true;
}

}  // namespace game
