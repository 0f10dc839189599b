// level: the idle hint and the reshuffle. Once the board has settled and the
// player has been idle for the hint delay, the level looks for a swap that
// would resolve something and pulses its pieces; a board without one has its
// ordinary balloons replaced, and the look starts again.
#include "board/level.h"

namespace game {

using namespace eng;

namespace {
bool isColour(const std::string& id) { return id.size() == 1 && id[0] >= 'a' && id[0] <= 'f'; }
}  // namespace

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
bool Level::patternAt(int t, const std::string& pattern, const std::string& c) {
    const BoardCell& tc = cell(t);
    int p1 = 0, p2 = 0;
    bool has1 = false;
    auto has = [&](int k, const char* side) {
        if (!hasCell(k)) return false;
        const BoardCell& x = cell(k);
        return side[0] == 'r' ? x.has_right : side[0] == 'l' ? x.has_left : side[0] == 'u' ? x.has_up : x.has_down;
    };
    if (pattern == "right two") {
        has1 = tc.has_right, p1 = t + rows_, p2 = t + 2 * rows_;
    } else if (pattern == "left two") {
        has1 = tc.has_left, p1 = t - rows_, p2 = t - 2 * rows_;
    } else if (pattern == "horizontal middle") {
        has1 = tc.has_left, p1 = t - rows_, p2 = t + rows_;
    } else if (pattern == "down two") {
        has1 = tc.has_down, p1 = t - 1, p2 = t - 2;
    } else if (pattern == "up two") {
        has1 = tc.has_up, p1 = t + 1, p2 = t + 2;
    } else {  // vertical middle
        has1 = tc.has_up, p1 = t + 1, p2 = t - 1;
    }
    if (!has1) return false;
    hintList_.push_back(p1);
    if (cell(p1).ctypeid != c) return false;
    bool has2 = pattern == "right two"           ? has(p1, "r")
                : pattern == "left two"          ? has(p1, "l")
                : pattern == "down two"          ? has(p1, "d")
                : pattern == "up two"            ? has(p1, "u")
                : pattern == "horizontal middle" ? tc.has_right
                                                 : tc.has_down;
    if (!has2) return false;
    hintList_.push_back(p2);
    return cell(p2).ctypeid == c;
}

bool Level::checkMove(int t, const std::string& pattern, const std::string& c, const std::string& s) {
    hintList_.clear();
    const BoardCell& tc = cell(t);
    if ((s == "1" || s == "2") && !tc.special.empty()) {
        hintList_.push_back(t);
        return true;
    }
    if (s == "z" && (isColour(tc.ctypeid) || tc.ctypeid == "z" || tc.special == "z") && tc.ismystery.empty()) {
        hintList_.push_back(t);
        return true;
    }
    return patternAt(t, pattern, c);
}

void Level::searchMove() {
    hintList_.clear();
    struct Direction {
        const char* name;
        const char* checks[4];
    } directions[] = {
        {"right", {"right two", "up two", "down two", "vertical middle"}},
        {"down", {"down two", "left two", "right two", "horizontal middle"}},
        {"left", {"left two", "up two", "down two", "vertical middle"}},
        {"up", {"up two", "left two", "right two", "horizontal middle"}},
    };
    int found = 0;
    for (int k = 1; k <= columns_ * rows_ && !found; ++k) {
        const BoardCell& c = cell(k);
        if (!isColour(c.ctypeid) && c.ctypeid != "z") continue;
        for (const auto& d : directions) {
            std::string dir = d.name;
            bool allowed = dir == "right" ? c.canswipe_right : dir == "down" ? c.canswipe_down
                           : dir == "left" ? c.canswipe_left : c.canswipe_up;
            if (!allowed) continue;
            int t = neighbourIndex(k, dir);
            bool ok = false;
            for (const char* check : d.checks) {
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
        if (!isColour(c.ctypeid) || !c.special.empty() || !c.ismystery.empty() || c.islock == "1" || !c.candy) continue;
        ++pendingShuffle_;
        PieceRef old = c.candy;
        boardAnims_.add(rt_.tweens().to(old->view, TweenTo{.xScale = 0.01f, .yScale = 0.01f}, 500, [this, k, old] {
            BoardCell& cc = cell(k);
            cc.ctypeid = "";
            destroyPiece(old);
            PieceRef p = newpiece(k, cc.x, cc.y, 0, "", false, "", "", "");
            cc.candy = p;
            cc.ctypeid = p->ctypeid;
            cc.special = "";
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
