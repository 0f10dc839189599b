// level: the waves of a turn. After a scan the pieces above each emptied cell
// fall into it and new balloons drop in from 400 units above; ingredients in
// the bottom row are collected; when every awaited completion has arrived the
// board is scanned again, until a scan finds nothing and the turn settles.
#include "board/level.h"
#include "shell/utilities.h"

namespace game {

using namespace eng;

void Level::collectIngredients(bool& marked) {
    if (status_.cascaders <= 0) return;
    Random& rnd = rt_.random();
    for (int k : geometry_.bottom) {
        BoardCell& c = cell(k);
        if (!c.blockers.ingredient) continue;
        goals_.collectPopcorn();
        setBoxValue(PopcornBox, std::to_string(goals_.popcornCollected()) + " of " + std::to_string(goals_.popcornTotal()));
        addScore(1000);
        status_.cascadecount += 1;
        marked = true;
        keysound_.wrapper();
        c.blockers.ingredient = false;
        c.ctypeid = Colour::None;
        marks_[k] = Mark::Clear;
        flashtile(k);
        PieceRef p = c.candy;
        if (!p) continue;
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
}

void Level::settleTurn(bool resolveonly) {
    if (!resolveonly) {
        evaluateturn();
        setswipes();
    }
    if (!pendingResolveOnly_) status_.cascading = false;
    lookformove();
}

void Level::docascade() {
    status_.cascading = true;
    droppedThisPass_ = false;
    Random& rnd = rt_.random();
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& e = cell(k);
        if (e.ctypeid != Colour::None || e.isBlackhole || e.blockers.ingredient) continue;
        int top = column(k) * rows_;
        int source = 0;
        for (int s = k + 1; s <= top; ++s) {
            const BoardCell& c = cell(s);
            if (c.ctypeid != Colour::None && !c.isBlackhole) {
                source = s;
                break;
            }
        }
        if (source) {
            BoardCell& s = cell(source);
            PieceRef p = s.candy;
            copyFromPiece(e, *p);
            s.ctypeid = Colour::None;
            s.special = Special::None;
            s.blockers = {};
            s.candy = nullptr;
            e.candy = p;
            p->origy = e.y;
            p->index = k;
            std::weak_ptr<Piece> weak = p;
            float overshoot = e.y + 10 + static_cast<float>(rnd.random(10));
            boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.y = overshoot}, fallBase_ + rnd.random(100), [this, weak] {
                auto q = weak.lock();
                if (q) boardAnims_.add(rt_.tweens().to(q->view, TweenTo{.y = q->origy}, 100));
            }));
        } else {
            e.ctypeid = Colour::None;
            PieceRef p = newpiece(k, e.x, e.y, 400, Special::None, true, false, false, false);
            e.special = Special::None;
            e.ctypeid = p->ctypeid;
            e.candy = p;
            p->origy = e.y;
            p->origx = p->view->x;
            p->index = k;
            std::weak_ptr<Piece> weak = p;
            float overshoot = e.y + 10 + static_cast<float>(rnd.random(5));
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
    }
}

void Level::cascadestep() {
    status_.cascadedone += 1;
    if (status_.cascadecount > 0 && status_.cascadedone >= status_.cascadecount) {
        marks_.clear();
        status_.cascadecount = 0;
        status_.cascadedone = 0;
        scanboard(false);
    }
}

}  // namespace game
