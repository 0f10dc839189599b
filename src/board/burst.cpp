// level: how pieces leave the board and what a burst does to the pulp under
// it. Every piece leaves with the ordinary pop for now; a netted balloon only
// loses its net, which falls away and reports two completions; a broken twirl
// or icing wobbles and falls. Specials caught in a run burst like balloons
// and two specials swapped together make no combination yet: the blasts,
// chains and combinations come with the specials' own module.
#include "board/level.h"

namespace game {

using namespace eng;

void Level::chainit() {}

bool Level::docombo(int, int) { return false; }

void Level::blowwrapped(int) {}

void Level::hittwirl(int k) {
    BoardCell& c = cell(k);
    if (!c.istwirl.empty()) {
        c.set = 4;
        shadejelly(k);
    } else if (!c.isicing.empty()) {
        keysound_.wrapper();
    }
    if (c.candy) c.candy->outtype = "twirl";
}

void Level::shadejelly(int k) {
    BoardCell& c = cell(k);
    if (!c.pulp) return;
    switch (c.set) {
        case 3: c.pulp->setFillColor(0.1f, 0.1f, 0.1f); break;
        case 2: c.pulp->setFillColor(0.3f, 0.3f, 0.3f); break;
        case 1: c.pulp->setFillColor(0.55f, 0.55f, 0.55f); break;
        case 4: break;
        default:
            if (c.set <= 0) {
                c.pulp->setFillColor(1, 1, 1);
                c.pulp->alpha = 0.9f;
            }
    }
}

void Level::flashtile(int k) {
    BoardCell& c = cell(k);
    if (!c.highlight) return;
    c.highlight->alpha = 1;
    boardAnims_.add(rt_.tweens().to(c.highlight, TweenTo{.alpha = 0.01f}, 500 + rt_.random().random(300)));
}

void Level::sparkle(const PieceRef& piece, float size) {
    if (!piece || !piece->view || !piece->view->isAlive()) return;
    Vec2 at = piece->view->localToContent(0, 0);
    auto star = rt_.stage().newImage("colored_stars.png", size, size, at.x, at.y);
    star->alpha = 0.01f;
    Random& rnd = rt_.random();
    std::weak_ptr<ImageObject> weak = star;
    float turn = static_cast<float>(rnd.random(360));
    boardAnims_.add(rt_.tweens().to(star, TweenTo{.xScale = 1.5f, .yScale = 1.5f, .rotation = turn, .alpha = 1.0f}, 300,
                                    [this, weak] {
                                        auto s = weak.lock();
                                        if (!s) return;
                                        Random& r = rt_.random();
                                        float again = static_cast<float>(r.random(360));
                                        boardAnims_.add(rt_.tweens().to(
                                            s, TweenTo{.xScale = 1.0f, .yScale = 1.0f, .rotation = again, .alpha = 0.01f},
                                            300 + r.random(500), [weak] {
                                                if (auto s2 = weak.lock()) s2->removeSelf();
                                            }));
                                    }));
}

void Level::hitjelly(int k) {
    BoardCell& c = cell(k);
    if (c.set > 0) {
        addScore(500);
        keysound_.jelly();
        c.set -= 1;
        shadejelly(k);
    }
    flashtile(k);
}

void Level::popout(int k, const std::string& mark) {
    BoardCell& c = cell(k);
    PieceRef p = c.candy;
    Random& rnd = rt_.random();
    if (mark == "x" && p) {
        c.special = "";
        if (p->outtype == "lock") {
            // The net flies off; the balloon stays where it is.
            p->view->toFront();
            if (p->net) {
                auto net = p->net;
                float turn = static_cast<float>(rnd.random(50) - rnd.random(50));
                boardAnims_.add(rt_.tweens().to(net, TweenTo{.xScale = 2.0f, .yScale = 2.0f, .rotation = turn}, 250,
                                                [this, p, net] {
                                                    net->setFillColor(1, 0, 0);
                                                    boardAnims_.add(rt_.tweens().to(
                                                        net, TweenTo{.y = net->y + 420, .rotation = net->rotation + 360, .alpha = 0.5f},
                                                        400, [this, p, net] {
                                                            net->removeSelf();
                                                            p->net.reset();
                                                            attachTouch(p);
                                                            p->outtype = "";
                                                            addScore(150);
                                                            status_.cascadedone += 1;
                                                            cascadestep();
                                                        }));
                                                    boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 1.0f, .yScale = 1.0f}, 400));
                                                }));
                boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 2.0f, .yScale = 2.0f}, 200));
            } else {
                // Nothing to fly off: report both completions at once.
                p->outtype = "";
                addScore(150);
                status_.cascadedone += 1;
                cascadestep();
            }
        } else if (p->outtype == "twirl") {
            p->view->toFront();
            float dx = static_cast<float>(rnd.random(30) - rnd.random(30));
            float up = static_cast<float>(30 - rnd.random(20));
            float turn = static_cast<float>(rnd.random(50) - rnd.random(50));
            boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.x = p->view->x + dx, .y = p->view->y - up, .rotation = turn}, 200,
                                            [this, p] {
                                                boardAnims_.add(rt_.tweens().to(
                                                    p->view, TweenTo{.y = 420.0f, .rotation = p->view->rotation + 360, .alpha = 0.5f},
                                                    400, [this, p] { destroyPiece(p); }));
                                            }));
        } else {
            double t1 = 100 + rnd.random(100), t2 = 100 + rnd.random(100);
            boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 1.2f, .yScale = 1.2f}, t1, [this, p, t2] {
                p->view->toFront();
                boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 2.5f, .yScale = 2.5f, .alpha = 0.9f}, t2, [this, p] {
                    keysound_.match();
                    boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 0.01f, .yScale = 0.01f, .alpha = 0.01f}, 100,
                                                    [this, p] { destroyPiece(p); }));
                }));
            }));
        }
    } else if (p) {
        destroyPiece(p);
        if (c.candy == p) c.candy = nullptr;
    }
    hitjelly(k);
}

}  // namespace game
