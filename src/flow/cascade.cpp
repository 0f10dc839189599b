// level: the waves of a turn as shown. After a scan the pieces above each
// emptied cell fall into it and new balloons drop in from 400 units above;
// ingredients in the bottom row are collected; when every awaited completion
// has arrived the board is scanned again, and the model says when a scan has
// found nothing and the turn settles.
#include "board/level.h"
#include "shell/utilities.h"

namespace game {

using namespace eng;

// A collected ingredient counts, flies up and drops off the screen.
void Level::ingredientCollected(int k) {
    Random& rnd = rt_.random();
    goals_.collectPopcorn();
    setBoxValue(PopcornBox, std::to_string(goals_.popcornCollected()) + " of " + std::to_string(goals_.popcornTotal()));
    addScore(board_.award(BoardAward::Ingredient));
    status_.cascadecount += 1;
    keysound_.wrapper();
    flashtile(k);
    PieceRef p = pieceAt(k);
    if (!p) return;
    sparkle(p, "star", 70);
    p->view->toFront();
    float up = static_cast<float>(100 + rnd.jitter(100));
    float side = static_cast<float>(rnd.jitter(50));
    std::weak_ptr<Piece> weak = p;
    // Not board animations: a swap must not stop a collected ingredient mid-flight.
    effectAnims_.add(rt_.tweens().to(p->view,
                    TweenTo{.x = p->view->x + side, .y = p->view->y - up, .xScale = 2.0f, .yScale = 2.0f,
                            .rotation = 360.0f, .alpha = 1.0f},
                    500, [this, weak] {
                        auto q = weak.lock();
                        if (!q) return;
                        effectAnims_.add(rt_.tweens().to(q->view, TweenTo{.y = 480.0f, .xScale = 2.5f, .yScale = 2.5f, .rotation = 0.0f},
                                        300, [this, weak] {
                                            if (auto r = weak.lock()) destroyPiece(r);
                                        }));
                    }));
}

void Level::settleTurn(bool judged) {
    if (judged) {
        evaluateturn();
        board_.setSwipes();
    }
    if (!pendingResolveOnly_) status_.cascading = false;
    lookformove();
}

void Level::docascade() {
    status_.cascading = true;
    droppedThisPass_ = false;
    board_.refill(*this, rt_.random());
}

// The refill's new piece: its colour is drawn, it starts 400 units above.
BoardPieceRef Level::refillPiece(int k) {
    const CellView& v = view(k);
    return newpiece(k, v.x, v.y, 400, Special::None, true, false, false, false);
}

void Level::pieceFell(int, int to) {
    Random& rnd = rt_.random();
    PieceRef p = pieceAt(to);
    p->origy = view(to).y;
    std::weak_ptr<Piece> weak = p;
    float overshoot = view(to).y + 10 + static_cast<float>(rnd.random(10));
    boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.y = overshoot}, fallBase_ + rnd.random(100), [this, weak] {
        auto q = weak.lock();
        if (q) boardAnims_.add(rt_.tweens().to(q->view, TweenTo{.y = q->origy}, 100));
    }));
}

// The wave counts each new piece once it has landed.
void Level::pieceEntered(int k) {
    Random& rnd = rt_.random();
    PieceRef p = pieceAt(k);
    p->origy = view(k).y;
    p->origx = p->view->x;
    std::weak_ptr<Piece> weak = p;
    float overshoot = view(k).y + 10 + static_cast<float>(rnd.random(5));
    boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.y = overshoot}, fallBase_ + rnd.random(100), [this, weak] {
        auto q = weak.lock();
        if (!q) return;
        boardAnims_.add(rt_.tweens().to(q->view, TweenTo{.y = q->origy}, 100, [this] {
            if (!droppedThisPass_) {
                keysound_.drop();
                droppedThisPass_ = true;
            }
            cascadestep();
        }));
    }));
}

void Level::cascadestep() {
    status_.cascadedone += 1;
    if (status_.cascadecount > 0 && status_.cascadedone >= status_.cascadecount) {
        status_.cascadecount = 0;
        status_.cascadedone = 0;
        scanboard(false);
    }
}

}  // namespace game
