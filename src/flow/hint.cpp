// level: the idle hint and the reshuffle. Once the board has settled and the
// player has been idle for the hint delay, the level looks for a swap that
// would resolve something and pulses its pieces; a board without one has its
// ordinary balloons replaced, and the look starts again.
#include "board/level.h"

namespace game {

using namespace eng;

void Level::lookformove() {
    if (status_.phase != LevelPhase::Playing) return;
    rt_.timers().cancel(hintDelay_);
    hintDelay_ = clocks_.add(rt_.timers().after(gameconfig_.getAppConfig().hintdelay, [this] { searchMove(); }));
}

// lookformove itself starts nothing away from play.
void Level::resumeplay() {
    if (boardLanded_ && settled()) lookformove();
}

void Level::stophint() {
    rt_.timers().cancel(hintDelay_);
    hintDelay_ = {};
    if (rt_.timers().isActive(hintPulse_)) {
        rt_.timers().cancel(hintPulse_);
        for (int k : hintList_)
            if (hasCell(k) && cell(k).candy) pieceAt(k)->view->xScale = pieceAt(k)->view->yScale = 1;
    }
    hintPulse_ = {};
}

void Level::searchMove() {
    HintMove move = board_.findMove();
    hintList_ = move.cells;
    if (!move.found()) {
        reshuffleboard();
        return;
    }
    for (int k : hintList_)
        if (cell(k).candy) pieceAt(k)->view->toFront();
    rt_.timers().cancel(hintPulse_);
    pulse_ = 1;
    pulseGrowing_ = true;
    hintPulse_ = clocks_.add(rt_.timers().start(50, [this](const TimerEvent&) {
        for (int k : hintList_) {
            if (pulseGrowing_) {
                pulse_ += 0.02f;
                if (pulse_ >= 1.5f) pulseGrowing_ = false;
            } else {
                pulse_ -= 0.02f;
                if (pulse_ <= 1.0f) pulseGrowing_ = true;
            }
            if (hasCell(k) && cell(k).candy) pieceAt(k)->view->xScale = pieceAt(k)->view->yScale = pulse_;
        }
    }, 0));
}

void Level::reshuffleboard() {
    status_.phase = LevelPhase::Reshuffling;
    keysound_.bonus();
    pendingShuffle_ = 0;
    for (int k : board_.reshuffleCells()) {
        ++pendingShuffle_;
        PieceRef old = pieceAt(k);
        boardAnims_.add(rt_.tweens().to(old->view, TweenTo{.xScale = 0.01f, .yScale = 0.01f}, 500, [this, k, old] {
            destroyPiece(old);
            PieceRef p = shown(board_.reshuffleCell(k, *this, rt_.random()));
            p->origx = p->view->x;
            p->origy = p->view->y;
            p->view->xScale = p->view->yScale = 0.01f;
            sparkle(p, "star", 70);
            boardAnims_.add(rt_.tweens().to(p->view, TweenTo{.xScale = 1.0f, .yScale = 1.0f}, 500, [this] {
                if (--pendingShuffle_ == 0) finishShuffle();
            }));
        }));
    }
    praise(true);
    if (pendingShuffle_ == 0) finishShuffle();
}

BoardPieceRef Level::shuffledPiece(int k) {
    return newpiece(k, view(k).x, view(k).y, 0, Special::None, false, false, false, false);
}

void Level::finishShuffle() {
    if (status_.phase == LevelPhase::Reshuffling) status_.phase = LevelPhase::Playing;
    lookformove();
}

}  // namespace game
