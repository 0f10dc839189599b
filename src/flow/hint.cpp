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
            if (hasCell(k) && cell(k).candy) cell(k).candy->view->xScale = cell(k).candy->view->yScale = 1;
    }
    hintPulse_ = {};
}

// One pattern around the destination t: two cells that would line up with
// the moved colour c. On success the hint list holds exactly those two.
bool Level::patternAt(int t, LinePattern pattern, Colour c) {
    const BoardCell& tc = cell(t);
    int p1 = 0, p2 = 0;
    bool has1 = false;
    auto has = [&](int k, Side side) {
        if (!hasCell(k)) return false;
        const BoardCell& x = cell(k);
        return side == Side::Right ? x.has_right : side == Side::Left ? x.has_left : side == Side::Up ? x.has_up : x.has_down;
    };
    if (pattern == LinePattern::RightTwo) {
        has1 = tc.has_right, p1 = t + rows_, p2 = t + 2 * rows_;
    } else if (pattern == LinePattern::LeftTwo) {
        has1 = tc.has_left, p1 = t - rows_, p2 = t - 2 * rows_;
    } else if (pattern == LinePattern::HorizontalMiddle) {
        has1 = tc.has_left, p1 = t - rows_, p2 = t + rows_;
    } else if (pattern == LinePattern::DownTwo) {
        has1 = tc.has_down, p1 = t - 1, p2 = t - 2;
    } else if (pattern == LinePattern::UpTwo) {
        has1 = tc.has_up, p1 = t + 1, p2 = t + 2;
    } else {  // vertical middle
        has1 = tc.has_up, p1 = t + 1, p2 = t - 1;
    }
    if (!has1) return false;
    hintList_.push_back(p1);
    if (cell(p1).ctypeid != c) return false;
    bool has2 = pattern == LinePattern::RightTwo           ? has(p1, Side::Right)
                : pattern == LinePattern::LeftTwo          ? has(p1, Side::Left)
                : pattern == LinePattern::DownTwo          ? has(p1, Side::Down)
                : pattern == LinePattern::UpTwo            ? has(p1, Side::Up)
                : pattern == LinePattern::HorizontalMiddle ? tc.has_right
                                                           : tc.has_down;
    if (!has2) return false;
    hintList_.push_back(p2);
    return cell(p2).ctypeid == c;
}

bool Level::checkMove(int t, LinePattern pattern, Colour c, Special s) {
    hintList_.clear();
    const BoardCell& tc = cell(t);
    if ((s == Special::Striped || s == Special::Wrapped) && tc.special != Special::None) {
        hintList_.push_back(t);
        return true;
    }
    if (s == Special::Bomb && (isBalloon(tc.ctypeid) || tc.ctypeid == Colour::Bomb || tc.special == Special::Bomb) &&
        !tc.blockers.mystery) {
        hintList_.push_back(t);
        return true;
    }
    return patternAt(t, pattern, c);
}

void Level::searchMove() {
    hintList_.clear();
    using P = LinePattern;
    struct Move {
        Side side;
        LinePattern checks[4];
    } moves[] = {
        {Side::Right, {P::RightTwo, P::UpTwo, P::DownTwo, P::VerticalMiddle}},
        {Side::Down, {P::DownTwo, P::LeftTwo, P::RightTwo, P::HorizontalMiddle}},
        {Side::Left, {P::LeftTwo, P::UpTwo, P::DownTwo, P::VerticalMiddle}},
        {Side::Up, {P::UpTwo, P::LeftTwo, P::RightTwo, P::HorizontalMiddle}},
    };
    int found = 0;
    for (int k = 1; k <= columns_ * rows_ && !found; ++k) {
        const BoardCell& c = cell(k);
        if (!isBalloon(c.ctypeid) && c.ctypeid != Colour::Bomb) continue;
        for (const auto& d : moves) {
            Side dir = d.side;
            bool allowed = dir == Side::Right ? c.canswipe_right : dir == Side::Down ? c.canswipe_down
                           : dir == Side::Left ? c.canswipe_left : c.canswipe_up;
            if (!allowed) continue;
            int t = neighbourIndex(k, dir);
            bool ok = false;
            for (LinePattern check : d.checks) {
                if (checkMove(t, check, c.ctypeid, c.special)) {
                    ok = true;
                    break;
                }
            }
            if (ok) {
                found = k;
                break;
            }
        }
    }
    if (!found) {
        hintList_.clear();
        reshuffleboard();
        return;
    }
    hintList_.push_back(found);
    for (int k : hintList_)
        if (cell(k).candy) cell(k).candy->view->toFront();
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
            if (hasCell(k) && cell(k).candy) cell(k).candy->view->xScale = cell(k).candy->view->yScale = pulse_;
        }
    }, 0));
}

void Level::reshuffleboard() {
    status_.phase = LevelPhase::Reshuffling;
    keysound_.bonus();
    pendingShuffle_ = 0;
    for (int k = 1; k <= columns_ * rows_; ++k) {
        BoardCell& c = cell(k);
        if (!isBalloon(c.ctypeid) || c.special != Special::None || c.blockers.mystery || c.blockers.net || !c.candy)
            continue;
        ++pendingShuffle_;
        PieceRef old = c.candy;
        boardAnims_.add(rt_.tweens().to(old->view, TweenTo{.xScale = 0.01f, .yScale = 0.01f}, 500, [this, k, old] {
            BoardCell& cc = cell(k);
            cc.ctypeid = Colour::None;
            destroyPiece(old);
            PieceRef p = newpiece(k, cc.x, cc.y, 0, Special::None, false, false, false, false);
            cc.candy = p;
            cc.ctypeid = p->ctypeid;
            cc.special = Special::None;
            p->index = k;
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

void Level::finishShuffle() {
    if (status_.phase == LevelPhase::Reshuffling) status_.phase = LevelPhase::Playing;
    lookformove();
}

}  // namespace game
