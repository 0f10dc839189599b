// level: how pieces leave the board and what a burst does to the blockers
// and the pulp under it. The exit follows the piece's wasspecial first, then
// its outtype: specials swell and spin away, blasted pieces fly off along the
// blast, imploded ones shrink as they fall, a broken twirl wobbles and drops,
// a net turns red and falls while its balloon stays, and an ordinary balloon
// swells and pops with fragments of its colour.
#include <algorithm>
#include <initializer_list>

#include "board/level.h"
#include "effects/particles.h"
#include "effects/trimmed.h"

namespace game {

using namespace eng;

// A twirl that was hit shows the pulp it gave way to; an icing cracks.
void Level::blockHit(int k) {
    const BoardCell& c = cell(k);
    if (c.blockers.twirl)
        shadejelly(k);
    else if (c.blockers.icing)
        keysound_.wrapper();
}

// Tints the pulp by the strength left in c.set: the more layers, the darker. Strength 4 leaves the
// tint as it is, and zero or less goes back to white at the alpha buildCells starts with.
void Level::shadejelly(int k) {
    const BoardCell& c = cell(k);
    const auto& pulp = view(k).pulp;
    if (!pulp) return;
    switch (c.set) {
        case 3: pulp->setFillColor(0.1f, 0.1f, 0.1f); break;
        case 2: pulp->setFillColor(0.3f, 0.3f, 0.3f); break;
        case 1: pulp->setFillColor(0.55f, 0.55f, 0.55f); break;
        case 4: break;
        default:
            if (c.set <= 0) {
                pulp->setFillColor(1, 1, 1);
                pulp->alpha = 0.9f;
            }
    }
}

// The highlight rests at alpha 0.01. It jumps to full and fades back there, with a random extra
// time so that tiles hit together don't fade in step.
void Level::flashtile(int k) {
    const auto& highlight = view(k).highlight;
    if (!highlight) return;
    highlight->alpha = 1;
    boardAnims_.add(rt_.tweens().to(highlight, TweenTo{.alpha = 0.01f}, 500 + rt_.random().random(300)));
}

// Shows a short-lived picture over the piece: it grows and turns into view, then shrinks and fades
// out. It sits on the effects layer at the piece's content position, so it can outlast the piece.
// A null piece or a dead view shows nothing.
void Level::sparkle(const PieceRef& piece, const std::string& kind, float size) {
    if (!piece || !piece->view || !piece->view->isAlive()) return;
    Vec2 at = piece->view->localToContent(0, 0);
    auto star = newWholeImage(*effects_, kind == "snow" || kind == "snowjelly" ? "snow.png" : "colored_stars.png", size,
                              size, at.x, at.y);
    effects_->toFront();
    if (kind == "snowjelly") star->setFillColor(0.19f, 0.19f, 0.19f);
    star->alpha = 0.01f;
    Random& rnd = rt_.random();
    // The callbacks hold the star weakly, so a pending tween doesn't keep it alive and the chain
    // stops if it has gone.
    std::weak_ptr<ImageObject> weak = star;
    float turn = static_cast<float>(rnd.random(360));
    effectAnims_.add(rt_.tweens().to(star, TweenTo{.xScale = 1.5f, .yScale = 1.5f, .rotation = turn, .alpha = 1.0f}, 300, [this, weak] {
        auto s = weak.lock();
        if (!s) return;
        Random& r = rt_.random();
        float again = static_cast<float>(r.random(360));
        effectAnims_.add(rt_.tweens().to(s, TweenTo{.xScale = 1.0f, .yScale = 1.0f, .rotation = again, .alpha = 0.01f},
                                         300 + r.random(500), [weak] {
                                             if (auto s2 = weak.lock()) s2->removeSelf();
                                         }));
    }));
}

// A burst on a cell: the board weakens any pulp under it, and the tile flashes.
void Level::hitjelly(int k) {
    board_.hitPulp(k, *this);
    flashtile(k);
}

// A layer of pulp was taken: it earns its points, a chip of it flies off and
// the pulp left is shaded.
void Level::pulpHit(int k, int) {
    // The cell's tile and pulp images must both exist here, as they are used without a test.
    CellView& v = view(k);
    addScore(board_.award(BoardAward::PulpHit));
    keysound_.jelly();
    sparkle(pieceAt(k), "snowjelly", 50);
    // A chip of the layer flies off the tile and drops below the screen.
    Vec2 at = v.tile->localToContent(0, 0);
    auto chip = effects_->newRect(at.x, at.y, 33, 33, 3);
    // Taken before shadejelly retints the tile at the end, so the chip shows the shade of the
    // layer that was hit.
    chip->fill = v.pulp->fill;
    Random& rnd = rt_.random();
    float dx = static_cast<float>(rnd.jitter(50));
    float dy = static_cast<float>(rnd.jitter(50));
    float turn = static_cast<float>(rnd.random(50));
    std::weak_ptr<RectObject> weak = chip;
    effectAnims_.add(rt_.tweens().to(chip,
                    TweenTo{.x = at.x + dx, .y = at.y + dy, .xScale = 1.2f, .yScale = 1.2f, .rotation = turn,
                            .alpha = 0.5f},
                    300, [this, weak] {
                        auto ch = weak.lock();
                        if (!ch) return;
                        // Only y and the scale are given, so the chip drops straight down from
                        // where the first tween left it. 600 lies below the 480-high stage that
                        // jumpstart lays out.
                        effectAnims_.add(rt_.tweens().to(ch, TweenTo{.y = 600.0f, .xScale = 1.0f, .yScale = 1.0f}, 500, [weak] {
                            if (auto c2 = weak.lock()) c2->removeSelf();
                        }));
                    }));
    shadejelly(k);
}

void Level::spawnAt(const PieceRef& p, const std::string& family) {
    if (!particles_ || !p || !p->view || !p->view->isAlive()) return;
    Vec2 at = p->view->localToContent(0, 0);
    particles_->spawnparticle(family, 10, at.x, at.y);
}

// Plays the last animation of a piece and destroys it at the end of whichever branch is taken. The
// gone callback holds a strong reference, so the piece lives until its tween is done. The piece
// must still have its view.
void Level::exitPiece(const PieceRef& p) {
    Random& rnd = rt_.random();
    double t = 100 + rnd.random(100);
    auto gone = [this, p] { destroyPiece(p); };
    auto& tw = rt_.tweens();
    const Exit out = p->outtype;
    float x = p->view->x, y = p->view->y, rot = p->view->rotation;
    auto oneOf = [out](std::initializer_list<Exit> exits) { return std::find(exits.begin(), exits.end(), out) != exits.end(); };
    // A spent special leaves this way whatever its outtype says, so this test must come first.
    if (p->wasspecial != SpentAs::None) {
        p->view->toFront();
        boardAnims_.add(tw.to(p->view, TweenTo{.xScale = 3.0f, .yScale = 3.0f, .rotation = rot + 360, .alpha = 0.5f},
                              300 + rnd.random(100), gone));
    } else if (out == Exit::Block) {
        p->view->toFront();
        boardAnims_.add(tw.to(p->view, TweenTo{.y = 420.0f, .rotation = rot + 360, .alpha = 0.5f}, 400, gone));
    } else if (oneOf({Exit::North, Exit::South, Exit::West, Exit::East, Exit::NorthWest, Exit::NorthEast, Exit::SouthWest,
                      Exit::SouthEast})) {
        // y grows downwards, so North is negative: NorthWest gives dx -100 and dy -100, while
        // plain North gives dx 0 and dy -100.
        float dx = oneOf({Exit::West, Exit::NorthWest, Exit::SouthWest})   ? -100.0f
                   : oneOf({Exit::East, Exit::NorthEast, Exit::SouthEast}) ? 100.0f
                                                                           : 0;
        float dy = oneOf({Exit::North, Exit::NorthWest, Exit::NorthEast})   ? -100.0f
                   : oneOf({Exit::South, Exit::SouthWest, Exit::SouthEast}) ? 100.0f
                                                                            : 0;
        p->view->toFront();
        boardAnims_.add(tw.to(p->view, TweenTo{.x = x + dx, .y = y + dy, .xScale = 2.0f, .yScale = 2.0f, .rotation = rot + 360}, t, gone));
    } else if (out == Exit::RowBlast || out == Exit::ColumnBlast) {
        // Moves along one axis: a row blast throws the piece 300 to the right, a column blast 300
        // down, and the other coordinate stays put.
        boardAnims_.add(tw.to(p->view,
                              TweenTo{.x = out == Exit::RowBlast ? x + 300 : x, .y = out == Exit::ColumnBlast ? y + 300 : y, .xScale = 1.5f,
                                      .yScale = 1.5f, .rotation = rot + 360},
                              t, gone));
    } else if (out == Exit::Implode) {
        keysound_.match();
        if (isBalloon(p->wastypeid)) spawnAt(p, "pop" + colourId(p->wastypeid));
        boardAnims_.add(tw.to(p->view, TweenTo{.y = y + 300, .xScale = 0.01f, .yScale = 0.01f, .rotation = rot + 360}, t, gone));
    } else {
        double t2 = 100 + rnd.random(100);
        // Three chained steps: a slight swell, a large one in front of the others, then a collapse
        // to almost nothing. Only the last one destroys the piece.
        boardAnims_.add(tw.to(p->view, TweenTo{.xScale = 1.2f, .yScale = 1.2f}, t, [this, p, t2, gone] {
            p->view->toFront();
            boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 2.5f, .yScale = 2.5f, .alpha = 0.9f}, t2, [this, p, gone] {
                keysound_.match();
                // Exit::Simple gets the sound but no fragments. outtype is read again here, not
                // taken from out, so a change made during the swell counts.
                if (isBalloon(p->wastypeid) && p->outtype != Exit::Simple) spawnAt(p, "pop" + colourId(p->wastypeid));
                boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 0.01f, .yScale = 0.01f, .alpha = 0.01f}, 100, gone));
            }));
        }));
    }
}

// Frees a netted balloon without removing it. The balloon swells and shakes while the net grows;
// then the net reddens and falls as the balloon returns to normal size. The piece becomes playable
// when the net's fall ends.
void Level::releaseNet(const PieceRef& p) {
    Random& rnd = rt_.random();
    sparkle(p, "snow", 50);
    p->view->toFront();
    // A separate reference, because released resets p->net and the tweens still need the image.
    auto net = p->net;
    boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 2.0f, .yScale = 2.0f}, 200));
    kit_.shakeit(boardAnims_, p->view, 10, 5);
    auto released = [this, p, net] {
        if (net) net->removeSelf();
        p->net.reset();
        attachTouch(p);
        // With Exit::Pop in place of Exit::Net, popout no longer sends this piece down the net
        // branch.
        p->outtype = Exit::Pop;
        addScore(board_.award(BoardAward::NetFreed));
        // Freeing a net is one finished step of the cascade. Without this count cascadedone would
        // lag behind cascadecount, and the frame listener would leave cascading on.
        status_.cascadedone += 1;
        cascadestep();
    };
    // With no net image there is nothing to animate, but the points and the cascade count are
    // still due, so the end runs at once.
    if (!net) {
        released();
        return;
    }
    float turn = static_cast<float>(rnd.jitter(50));
    boardAnims_.add(rt_.tweens().to(net, TweenTo{.xScale = 2.0f, .yScale = 2.0f, .rotation = turn}, 250, [this, p, net, released] {
        net->setFillColor(1, 0, 0);
        boardAnims_.add(rt_.tweens().to(net, TweenTo{.y = net->y + 420, .rotation = net->rotation + 360, .alpha = 0.5f}, 400,
                                        released));
        boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 1.0f, .yScale = 1.0f}, 400));
    }));
}

// Takes the piece off cell k. Mark::Clear plays a short lead-in chosen by wasspecial and outtype,
// then exitPiece; another mark removes the piece at once with no animation. hitjelly runs in both
// cases, and for a cell with no piece too.
void Level::popout(int k, Mark mark) {
    BoardCell& c = cell(k);
    PieceRef p = pieceAt(k);
    Random& rnd = rt_.random();
    if (mark == Mark::Clear && p) {
        auto& tw = rt_.tweens();
        if (p->wasspecial != SpentAs::None) {
            p->view->toFront();
            sparkle(p, "star", 40);
            spawnAt(p, "pop");
            keysound_.match();
            addScore(board_.award(BoardAward::SpecialSpent));
            keysound_.straightflush();
            const SpentAs ws = p->wasspecial;
            // The bigger the special, the larger the swell: two bombs reach 7 times the size.
            // exitPiece then tweens the scale to 3, so those shrink back as they spin away.
            float scale = ws == SpentAs::Wrapped      ? 3.0f
                          : ws == SpentAs::TwoWrapped ? 5.0f
                          : ws == SpentAs::TwoBombs   ? 7.0f
                          : ws == SpentAs::Bomb       ? 4.0f
                                                      : 1.5f;
            bool big = ws == SpentAs::TwoWrapped || ws == SpentAs::TwoBombs || ws == SpentAs::Bomb;
            double time = big ? 300 : 200;
            if (ws == SpentAs::Wrapped || big) keysound_.wrapper();
            boardAnims_.add(tw.to(p->view, TweenTo{.xScale = scale, .yScale = scale}, time, [this, p] { exitPiece(p); }));
        } else if (p->outtype == Exit::Net) {
            releaseNet(p);
        } else if (p->outtype != Exit::Pop) {
            sparkle(p, "snow", 50);
            if (p->outtype == Exit::Block) {
                p->view->toFront();
                float dx = static_cast<float>(rnd.jitter(30));
                float up = static_cast<float>(30 - rnd.random(20));
                float turn = static_cast<float>(rnd.jitter(50));
                // The twirl or icing first hops up and sideways. exitPiece starts only when that
                // ends, because it reads the position and rotation to continue from.
                boardAnims_.add(tw.to(p->view, TweenTo{.x = p->view->x + dx, .y = p->view->y - up, .rotation = turn}, 200,
                                      [this, p] { exitPiece(p); }));
            } else {
                p->view->toBack();
                boardAnims_.add(tw.to(p->view, TweenTo{.xScale = 0.7f, .yScale = 0.7f}, 200, [this, p] { exitPiece(p); }));
            }
        } else {
            exitPiece(p);
        }
    } else if (p) {
        destroyPiece(p);
        // destroyPiece doesn't touch the cell, so the reference is dropped here, and only if the
        // cell still holds this same piece.
        if (c.candy == p) c.candy = nullptr;
    }
    hitjelly(k);
}

}  // namespace game
