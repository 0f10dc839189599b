// level: the touch on a piece, the swap it starts, the commit, and taking a
// swap back when it made nothing; the swipe permissions of every cell.
#include <cmath>

#include "board/level.h"

namespace game {

using namespace eng;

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
    if (board_.canSwipe(piece->index, side)) startswap(piece, side);
    return true;
}

void Level::startswap(const PieceRef& piece, Side side) {
    status_.swapping = true;
    status_.swapcount = 0;
    board_.startTurn();
    boardAnims_.cancelAll();
    oneShots_.cancelAll();
    stophint();
    bool across = side == Side::Left || side == Side::Right;
    board_.setSwapDirection(across ? Direction::Horizontal : Direction::Vertical);
    int other = board_.neighbourIndex(piece->index, side);
    if (!hasCell(other) || !cell(other).candy) {
        status_.swapping = false;
        return;
    }
    status_.cascadecount = 0;
    status_.cascadedone = 0;
    swapit(piece, pieceAt(other), true);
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
        board_.swapPieces(origin, b, destination, a);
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
