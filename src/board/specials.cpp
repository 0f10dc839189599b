// level: what special balloons do. A striped balloon clears its row or its
// column, a wrapped balloon clears its eight neighbours twice, a colour bomb
// acts only when swapped; specials caught in another's blast go off in the
// same resolve, and two specials swapped onto each other combine. All of it
// writes marks and sets the pieces' outtype and wasspecial; the resolve then
// bursts the marked cells and popout animates each burst.
#include <algorithm>

#include "board/level.h"

namespace game {

using namespace eng;

bool Level::canblast(int k) const {
    if (!hasCell(k)) return false;
    const BoardCell& c = cell(k);
    if (c.isBlackhole || !c.eng.empty() || c.special == "3") return false;
    return !c.candy || c.candy->ctypeid != "z";
}

void Level::blastLine(const std::vector<int>& line, const char* outtype) {
    bool blockerHit = false;
    for (int k : line) {
        if (!canblast(k)) continue;
        BoardCell& c = cell(k);
        bool blocker = !c.istwirl.empty() || !c.isicing.empty();
        if (blocker) {
            if (blockerHit) continue;
            blockerHit = true;
        }
        marks_[k] = "x";
        if (c.islock.empty()) {
            c.ctypeid = "";
            if (c.candy) c.candy->outtype = outtype;
        }
    }
}

void Level::blastrow(int k) {
    int r = row(k);
    std::vector<int> line;
    for (int col = 1; col <= columns_; ++col) line.push_back(indexOf(col, r));
    blastLine(line, "e");
}

void Level::blastcolumn(int k) {
    int col = column(k);
    std::vector<int> line;
    for (int r = rows_; r >= 1; --r) line.push_back(indexOf(col, r));
    blastLine(line, "s");
}

void Level::blowwrapped(int k) {
    BoardCell& c = cell(k);
    PieceRef p = c.candy;
    if (c.special == "3" || (p && p->special == "3")) {
        if (p) {
            p->special = "";
            p->wasspecial = "2";
        }
        c.special = "";
        marks_[k] = "x";
    } else {
        hitjelly(k);
        keysound_.wrapper();
        c.special = "3";
        if (p) {
            p->special = "3";
            c.ctypeid = p->ctypeid;
        }
        marks_[k] = "";
        if (p) {
            sparkle(p, "star", 40);
            boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 1.5f, .yScale = 1.5f, .rotation = 180.0f}, 200));
        }
    }
    int col = column(k), r = row(k);
    struct Step {
        int dc, dr;
        const char* outtype;
    } steps[] = {{-1, 0, "popw"}, {-1, 1, "nw"}, {-1, -1, "sw"}, {1, 0, "pope"},
                 {1, 1, "ne"},    {1, -1, "se"}, {0, 1, "popn"}, {0, -1, "pops"}};
    for (const auto& s : steps) {
        int nc = col + s.dc, nr = r + s.dr;
        if (nc < 1 || nc > columns_ || nr < 1 || nr > rows_) continue;
        int n = indexOf(nc, nr);
        if (!canblast(n)) continue;
        marks_[n] = "x";
        BoardCell& o = cell(n);
        if (o.islock.empty() && o.candy) o.candy->outtype = s.outtype;
    }
}

void Level::chainit() {
    for (bool again = true; again;) {
        again = false;
        for (int r = 1; r <= rows_; ++r) {
            for (int col = 1; col <= columns_; ++col) {
                int k = indexOf(col, r);
                auto it = marks_.find(k);
                if (it == marks_.end() || it->second != "x") continue;
                PieceRef p = cell(k).candy;
                if (!p) continue;
                if (p->special == "1") {
                    status_.cascaders += 1;
                    p->special = "";
                    p->wasspecial = "1";
                    if (p->direction == "horizontal")
                        blastrow(k);
                    else
                        blastcolumn(k);
                    again = true;
                } else if (p->special == "2") {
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
    bc.special = bc.ctypeid = "";
    if (bc.candy) {
        bc.candy->special = "";
        bc.candy->wasspecial = "z";
    }
    marks_[b] = "x";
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
// one function; the first rule naming the pair (in either order, "*" for any
// kind) decides. A function may still find that the pair does not combine.
Level::Combo Level::comboFor(const std::string& a, const std::string& b) {
    struct Rule {
        const char *first, *second;
        Combo combo;
    };
    static const Rule rules[] = {
        {"1", "1", &Level::comboStripes},      {"1", "2", &Level::comboStripedWrapped},
        {"2", "2", &Level::comboWrappers},     {"z", "z", &Level::comboBombs},
        {"z", "1", &Level::comboBombStriped},  {"z", "2", &Level::comboBombWrapped},
        {"z", "*", &Level::comboBombColour},
    };
    auto fits = [](const char* rule, const std::string& kind) { return std::string(rule) == "*" || kind == rule; };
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
    oc.special = dc.special = op->special = dp->special = "";
    op->wasspecial = dp->wasspecial = "1";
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
    op->special = dp->special = "";
    op->wasspecial = dp->wasspecial = "21";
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
            marks_[k] = "x";
            BoardCell& c = cell(k);
            if (c.islock.empty() && c.candy) {
                c.ctypeid = "";
                c.candy->outtype = "implode";
                boardAnims_.add(rt_.tweens().to(c.candy->view, TweenTo{.xScale = 2.0f, .yScale = 2.0f}, 500));
            }
        }
    }
    op->special = dp->special = "";
    oc.special = dc.special = "";
    op->wasspecial = "22";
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
    oc.special = "";
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (k == o || c.isBlackhole || !c.eng.empty() || !c.islock.empty() || !c.candy) continue;
        attract(c.candy, op);
    }
    spinBomb(op, 2.5f, 400);
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (c.isBlackhole || !c.eng.empty()) continue;
        marks_[k] = "x";
        if (c.islock.empty()) {
            c.ctypeid = c.special = "";
            if (c.candy) {
                c.candy->ctypeid = c.candy->special = "";
                c.candy->outtype = "simple";
            }
        }
    }
    op->wasspecial = dp->wasspecial = "zz";
    scheduleResolve(500);
    return true;
}

namespace {

// Whether a cell holds a piece of the colour a bomb takes.
bool ofColour(const BoardCell& c, const std::string& colour) {
    return c.ctypeid == colour && !c.isBlackhole && c.eng.empty();
}

}  // namespace

// A colour bomb and a piece of another kind: which of the two cells is the bomb.
int Level::bombOf(int o, int d) { return cell(o).special == "z" ? o : d; }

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
void Level::paintColour(const std::string& colour, const std::string& kind, const std::string& direction,
                        const PieceRef& bomb) {
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour) || !c.islock.empty() || !c.ismystery.empty()) continue;
        destroyPiece(c.candy);
        PieceRef p = newpiece(k, c.x, c.y, 0, kind, true, "", "", "");
        c.candy = p;
        p->index = k;
        p->origx = p->view->x;
        p->origy = p->view->y;
        if (kind == "1") {
            p->special = c.special = "1";
            p->direction = direction;
            p->addrotation = direction == "horizontal" ? 90 : 0;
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
    const std::string colour = other.ctypeid;
    startBombCombo();
    paintColour(colour, "1", other.candy ? other.candy->direction : "", bomb);
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour)) continue;
        marks_[k] = "x";
        if (!c.islock.empty() || !c.ismystery.empty() || !c.candy) continue;
        if (c.candy->direction == "vertical")
            blastcolumn(k);
        else
            blastrow(k);
        c.candy->special = "";
        c.candy->wasspecial = "1";
        c.ctypeid = "";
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
    const std::string colour = other.ctypeid;
    startBombCombo();
    paintColour(colour, "2", other.candy ? other.candy->direction : "", bomb);
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour)) continue;
        marks_[k] = "x";
        if (!c.islock.empty() || !c.ismystery.empty() || !c.candy) continue;
        c.special = c.candy->special = "2";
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
    if (other.special.empty() && (!other.eng.empty() || !other.ismystery.empty())) return false;
    const std::string colour = other.ctypeid;
    startBombCombo();
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour) || !c.special.empty() || !c.islock.empty() || !c.ismystery.empty() || !c.candy) continue;
        hitjelly(k);
        attract(c.candy, bomb);
    }
    spinBomb(bomb, 2.5f, 300);
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (!ofColour(c, colour)) continue;
        marks_[k] = "x";
        if (c.islock.empty() && c.ismystery.empty()) c.ctypeid = "";
    }
    endBombCombo(bombCell);
    return true;
}

}  // namespace game
