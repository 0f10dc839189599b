// level: the scan of a turn as shown. The board model marks the runs, sets
// off the specials they catch, resolves every marked cell and says whether
// the wave goes on to a refill or the turn is over; the level plays each
// burst, net, mystery and new special as the model tells it, and schedules
// the refill or settles the turn.
#include "board/level.h"

namespace game {

using namespace eng;

bool Level::scanboard(bool resolveonly) {
    status_.cascading = false;
    if (resolveonly) pendingResolveOnly_ = false;
    if (!resolveonly) {
        status_.cascadecount = 0;
        status_.cascadedone = 0;
    }
    // The model tells waveEnded or cascadeEnded before it returns.
    bool marked = board_.scanWave(resolveonly, *this);
    status_.swapcount = 0;
    status_.swapping = false;
    return marked;
}

// The wave's bursts are under way: the refill comes once they have shown.
void Level::waveEnded(int) {
    status_.cascading = true;
    oneShots_.add(rt_.timers().after(popBase_ + 500, [this] { docascade(); }));
}

void Level::cascadeEnded(bool judged) { settleTurn(judged); }

// ---- the resolve, as the board tells it ----

// Each burst is a completion the wave waits for.
void Level::cellResolving(int) { status_.cascadecount += 1; }

// A net's fall is one more.
void Level::netBroke(int) {
    keysound_.netout();
    status_.cascadecount += 1;
}

void Level::mysteryOpened(int k, MysteryItem item) {
    spawnAt(pieceAt(k), "pop" + colourId(cell(k).ctypeid));
    if (BoardModel::mysteryWorth(item) > 0) addScore(board_.award(BoardAward::MysterySpecial));
}

// The blocker a mystery hid grows in where the balloon was.
BoardPieceRef Level::mysteryBlocker(int k, MysteryItem item) {
    keysound_.bubble();
    PieceRef fresh;
    if (item == MysteryItem::Net) {
        popout(k, Mark::WasMystery);
        fresh = shown(board_.placeBalloon(
            k, [&] { return newpiece(k, view(k).x, view(k).y, 0, Special::None, true, false, false, false); }));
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
    growSpecial(fresh, 0);
    return fresh;
}

void Level::pieceBurst(int k, Mark mark) { popout(k, mark); }

void Level::cellCleared(int) { addScore(board_.award(BoardAward::Clear)); }

BoardPieceRef Level::newSpecial(int k, Special special) {
    addScore(board_.award(BoardAward::SpecialMade));
    keysound_.newpowerup();
    return newpiece(k, view(k).x, view(k).y, 0, special, false, false, false, false);
}

// A new special sparkles, grows in and turns (a horizontal stripe lies turned).
void Level::specialMade(int k) {
    PieceRef p = pieceAt(k);
    p->addrotation = p->special == Special::Striped && p->direction == Direction::Horizontal ? 90 : 0;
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
