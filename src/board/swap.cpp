// level: the touch on a piece, the swap it starts, the commit, and taking a
// swap back when it made nothing; the swipe permissions of every cell.
#include <cmath>

#include "board/level.h"

namespace game {

using namespace eng;

int Level::neighbourIndex(int index, Side side) const {
    switch (side) {
        case Side::Left: return index - rows_;
        case Side::Right: return index + rows_;
        case Side::Down: return index - 1;
        case Side::Up: break;
    }
    return index + 1;
}

void Level::setswipes() {
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        int col = column(k), r = row(k);
        c.has_left = col > 1;
        c.has_right = col < columns_;
        c.has_down = r > 1;
        c.has_up = r < rows_;
        auto open = [&](bool exists, int other) {
            if (!exists || c.blockers.net) return false;
            const BoardCell& o = cell(other);
            return !o.isBlackhole && !o.blockers.twirl && !o.blockers.icing && !o.blockers.net;
        };
        c.canswipe_left = open(c.has_left, k - rows_);
        c.canswipe_right = open(c.has_right, k + rows_);
        c.canswipe_down = open(c.has_down, k - 1);
        c.canswipe_up = open(c.has_up, k + 1);
    }
}

bool Level::touchpiece(const PieceRef& piece, const TouchEvent& e) {
    // A piece owns a touch only when the touch began on it: it took the
    // touch's focus then, and only then was the start point its own. The end
    // of a touch that began elsewhere (on an icing, a twirl, a netted balloon,
    // a hole, or while the board was busy) and is released over this piece is
    // not a drag of this piece.
    Input& input = rt_.input();
    bool owned = input.focus(e.id) == piece->view.get();
    bool ending = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled;
    if (ending && owned) input.setFocus(nullptr, e.id);
    if (status_.swapping || status_.cascading || status_.phase != LevelPhase::Playing) return true;
    if (e.phase == TouchPhase::Began) {
        input.setFocus(piece->view, e.id);
        touchStart_ = {e.x, e.y};
        return true;
    }
    if (e.phase != TouchPhase::Ended || !owned) return true;
    touchEnd_ = {e.x, e.y};
    float dx = touchEnd_.x - touchStart_.x, dy = touchEnd_.y - touchStart_.y;
    if (std::fabs(dx) <= 10 && std::fabs(dy) <= 10) return true;
    Side side;
    if (std::fabs(dx) > std::fabs(dy))
        side = dx < 0 ? Side::Left : Side::Right;
    else
        side = dy > 0 ? Side::Down : Side::Up;  // screen y grows downwards
    if (!hasCell(piece->index)) return true;
    const BoardCell& c = cell(piece->index);
    bool allowed = side == Side::Left    ? c.canswipe_left
                   : side == Side::Right ? c.canswipe_right
                   : side == Side::Down  ? c.canswipe_down
                                         : c.canswipe_up;
    if (allowed) startswap(piece, side);
    return true;
}

void Level::startswap(const PieceRef& piece, Side side) {
    status_.swapping = true;
    status_.swapcount = 0;
    status_.cascaders = 0;
    boardAnims_.cancelAll();
    oneShots_.cancelAll();
    stophint();
    status_.lastdirection = side == Side::Left || side == Side::Right ? "horizontal" : "vertical";
    int other = neighbourIndex(piece->index, side);
    if (!hasCell(other) || !cell(other).candy) {
        status_.swapping = false;
        return;
    }
    status_.cascadecount = 0;
    status_.cascadedone = 0;
    swapit(piece, cell(other).candy, true);
}

void Level::swapit(const PieceRef& a, const PieceRef& b, bool check) {
    status_.swapping = true;
    status_.swapcount = 0;
    int origin = a->index, destination = b->index;
    float ax = a->view->x, ay = a->view->y, bx = b->view->x, by = b->view->y;
    keysound_.swap();

    auto commit = [this, a, b, origin, destination, check, ax, ay, bx, by] {
        a->origx = bx;
        a->origy = by;
        b->origx = ax;
        b->origy = ay;
        BoardCell& o = cell(origin);
        BoardCell& d = cell(destination);
        o.candy = b;
        d.candy = a;
        copyFromPiece(o, *b);
        copyFromPiece(d, *a);
        std::swap(a->index, b->index);
        o.currentmove = d.currentmove = true;
        status_.nocurrentmove = false;
        swapOrigin_ = b;
        swapDestination_ = a;

        if (!check) {
            status_.swapping = false;
            return;
        }
        if (docombo(origin, destination)) {
            status_.swapping = false;
            if (goals_.spendMove()) updateMovesBox();
            return;
        }
        if (scanboard(false)) {
            status_.swapping = false;
            if (goals_.spendMove()) updateMovesBox();
        } else {
            status_.swapping = false;
            swapit(swapOrigin_, swapDestination_, false);
        }
    };
    auto half = [this, commit] {
        status_.swapcount += 1;
        if (status_.swapcount == 2) commit();
    };
    boardAnims_.add(rt_.tweens().to(a->view, TweenTo{.x = bx, .y = by}, 150, half));
    boardAnims_.add(rt_.tweens().to(b->view, TweenTo{.x = ax, .y = ay}, 150, half));
}

void Level::updateMovesBox() { setBoxValue(MovesBox, std::to_string(goals_.movesLeft())); }

}  // namespace game
