// level: the board scan. Every column and row is read as a text, each
// colour's runs are replaced by marks, the column and row marks are merged
// (a cell on both becomes a wrapped balloon), and the resolve bursts, clears
// or converts every marked cell.
#include <algorithm>

#include "board/level.h"

namespace game {

using namespace eng;

std::string Level::scanline(std::string t, int flagged, int specialPos) {
    if (status_.nocurrentmove) {
        flagged = BoardModel::kAnyCell;
        specialPos = 0;
    }
    t = board_.scanline(std::move(t), flagged, specialPos);
    if (t.find('x') != std::string::npos) status_.cascaders += 1;
    return t;
}

bool Level::scanboard(bool resolveonly) {
    status_.cascading = false;
    if (resolveonly) pendingResolveOnly_ = false;
    if (!resolveonly) {
        status_.cascadecount = 0;
        status_.cascadedone = 0;
        status_.cascaders += board_.markRuns(status_.nocurrentmove);
    }

    // A wrapped balloon that burst once bursts again now.
    board_.burstSpentWrapped(*this);
    chainit();

    // Twirls and icings next to a cleared ordinary cell break.
    board_.hitBlocksBesideClears(*this);
    status_.nocurrentmove = true;

    bool marked = false;
    auto& marks = board_.marks();
    for (int k = 1; k <= board_.size(); ++k) {
        auto it = marks.find(k);
        if (it == marks.end()) continue;
        Mark m = it->second;
        if (m != Mark::Clear && !makesSpecial(m)) continue;
        if (cell(k).isBlackhole) continue;
        resolveCell(k, marked);
    }

    collectIngredients(marked);
    if (marked) {
        status_.cascading = true;
        oneShots_.add(rt_.timers().after(popBase_ + 500, [this] { docascade(); }));
    } else {
        settleTurn(resolveonly);
    }
    status_.swapcount = 0;
    status_.swapping = false;
    return marked;
}

void Level::resolveCell(int k, bool& marked) {
    BoardCell& c = cell(k);
    Mark& mark = board_.marks()[k];
    PieceRef piece = shown(c.candy);
    marked = true;
    if (piece && piece->blockers.net && mark != Mark::Clear) mark = Mark::Clear;  // a netted balloon never turns special
    status_.cascadecount += 1;
    if (piece && piece->blockers.net) {
        piece->outtype = Exit::Net;
        piece->blockers.net = c.blockers.net = false;
        keysound_.netout();
        status_.cascadecount += 1;
    }

    if (piece && piece->blockers.mystery) {
        piece->blockers.mystery = c.blockers.mystery = false;
        const MysteryItem item = piece->theitem;
        spawnAt(piece, "pop" + colourId(c.ctypeid));
        if (item == MysteryItem::Striped || item == MysteryItem::Wrapped || item == MysteryItem::Bomb) {
            popout(k, mark);
            mark = item == MysteryItem::Striped ? Mark::Striped : item == MysteryItem::Wrapped ? Mark::Wrapped : Mark::Bomb;
            addScore(100);
        } else {
            keysound_.bubble();
            PieceRef fresh;
            if (item == MysteryItem::Net) {
                popout(k, Mark::WasMystery);
                fresh = newpiece(k, view(k).x, view(k).y, 0, Special::None, true, false, false, false);
                c.candy = fresh;
                fresh->index = k;
                addnet(k);
                goals_.addNetToFree();
            } else if (item == MysteryItem::Twirl) {
                maketwirl(k, true);
                fresh = pieceAt(k);
            } else {
                makeicing(k, true);
                fresh = pieceAt(k);
            }
            fresh->index = k;
            fresh->origy = view(k).y;
            fresh->origx = view(k).x + 2;
            c.special = Special::None;
            c.ctypeid = fresh->ctypeid;
            mark = Mark::WasMystery;
            growSpecial(fresh, 0);
        }
    } else if (piece) {
        popout(k, mark);
    }

    if (mark != Mark::WasMystery) c.blockers.twirl = c.blockers.icing = c.blockers.mystery = false;
    bool released = piece && piece->outtype == Exit::Net;
    if (released || mark == Mark::WasMystery) return;
    if (makesSpecial(mark)) {
        createSpecial(k, mark);
    } else if (mark == Mark::Clear) {
        addScore(50);
        c.ctypeid = Colour::None;
        c.special = Special::None;
        if (piece) piece->special = Special::None;
    }
}

void Level::createSpecial(int k, Mark mark) {
    BoardCell& c = cell(k);
    addScore(1000);
    keysound_.newpowerup();
    Special special = mark == Mark::Striped ? Special::Striped : mark == Mark::Wrapped ? Special::Wrapped : Special::Bomb;
    c.special = special;
    if (special == Special::Bomb) c.ctypeid = Colour::Bomb;
    PieceRef p = newpiece(k, view(k).x, view(k).y, 0, special, false, false, false, false);
    c.candy = p;
    p->index = k;
    p->ctypeid = c.ctypeid;
    p->special = c.special;
    p->direction = status_.lastdirection == "horizontal" ? Direction::Horizontal
                   : status_.lastdirection == "vertical" ? Direction::Vertical
                                                         : Direction::None;
    p->addrotation = special == Special::Striped && p->direction == Direction::Horizontal ? 90 : 0;
    p->origx = p->view->x;
    p->origy = p->view->y;
    sparkle(p, "star", 70);
    growSpecial(p, 720 + p->addrotation);
}

// A new special or a revealed item grows in, turns and settles; the wave
// counts it once it is back at its size.
void Level::growSpecial(const PieceRef& p, float turn) {
    p->view->toFront();
    std::weak_ptr<Piece> weak = p;
    boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 2.5f, .yScale = 2.5f, .rotation = p->view->rotation + turn},
                                    300, [this, weak] {
                                        auto q = weak.lock();
                                        if (!q) return;
                                        boardAnims_.add(rt_.tweens().to(q->view, TweenTo{.xScale = 1.0f, .yScale = 1.0f},
                                                                        300, [this] { cascadestep(); }));
                                    }));
}

}  // namespace game
