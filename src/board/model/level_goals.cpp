// level_goals: the limits, objectives and score of the level being played.
#include "board/model/level_goals.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
// Keeps the tally of a level in plain counters and settles each turn from them. Points go to a
// running total, tickScore moves the shown score towards it, and judge weighs the shown score and
// the limits against what the board still holds. The award rows are worked out from the same
// counters without changing them.
constexpr const char* kOutOfSwaps = "You ran out of swaps.";
constexpr const char* kOutOfTime = "You ran out of time.";
}  // namespace

const char* lossMessage(TurnVerdict verdict) {
    switch (verdict) {
        case TurnVerdict::OutOfSwaps: return kOutOfSwaps;
        case TurnVerdict::OutOfTime: return kOutOfTime;
        case TurnVerdict::GoesOn:
        case TurnVerdict::Won: break;
    }
    return "";
}

LevelGoals::LevelGoals(const Limits& limits, int popcorn, int nets)
    : hasMoveLimit_(limits.movesleft > -1),
      hasTimeLimit_(limits.expires > -1),
      hasScoreCap_(limits.scorecap > -1),
      movesLeft_(limits.movesleft),
      secondsLeft_(limits.expires),
      scoreCap_(limits.scorecap),
      popcornTotal_(popcorn),
      hasNetObjective_(nets > 0),
      netsTotal_(nets) {}

bool LevelGoals::spendMove() {
    if (!hasMoveLimit_) return false;
    movesLeft_ -= 1;
    return true;
}

// Returns the value before the decrement: from 2 the calls give 2, then 1, then nothing. A count
// of -1, for no limit, gives nothing either.
std::optional<int> LevelGoals::countDown() {
    if (secondsLeft_ <= 0) return std::nullopt;
    return secondsLeft_--;
}

bool LevelGoals::tickScore() {
    if (score_ == scoreTotal_) return false;
    const int64_t diff = scoreTotal_ - score_;
    // Rounding up keeps the step at 1 or more, so the count arrives: a gap of 12 moves 3, a gap of
    // 3 moves 1.
    score_ += static_cast<int64_t>(std::ceil(static_cast<double>(diff) / 5.0));
    if (score_ >= scoreTotal_) score_ = scoreTotal_;
    return true;
}

TurnVerdict LevelGoals::judge(const BoardLeft& left) {
    pulpCleared_ = pulpTotal_ > 0 ? pulpTotal_ - left.pulp : left.pulp;
    nets_ = hasNetObjective_ ? netsTotal_ - left.nets : left.nets;
    const bool scoreMet = scoreCap_ == -1 || score_ >= scoreCap_;
    // The win is tested before the limits, so a last swap that meets every objective still wins.
    if (!left.popcorn && left.pulp == 0 && left.nets == 0 && scoreMet) return TurnVerdict::Won;
    if (hasMoveLimit_ && movesLeft_ <= 0) return TurnVerdict::OutOfSwaps;
    if (hasTimeLimit_ && secondsLeft_ <= 0) return TurnVerdict::OutOfTime;
    return TurnVerdict::GoesOn;
}

std::optional<AwardRow> LevelGoals::award(Award kind) const {
    auto row = [kind](int64_t count, int64_t each) { return AwardRow{kind, count, count * each}; };
    switch (kind) {
        case Award::ScoreReached:
            if (hasScoreCap_) return AwardRow{kind, scoreCap_, 1000};
            break;
        case Award::Pulp:
            if (pulpTotal_ > 0) return row(pulpTotal_, 250);
            break;
        case Award::Popcorn:
            if (popcornTotal_ > 0) return row(popcornTotal_, 300);
            break;
        case Award::TimeLeft:
            if (hasTimeLimit_) return row(std::max(0, secondsLeft_), 100);
            break;
        case Award::MovesLeft:
            // A limit used up still gives a row, worth 0; 7 swaps left give 1050.
            if (hasMoveLimit_) return row(std::max(0, movesLeft_), 150);
            break;
    }
    return std::nullopt;
}

}  // namespace game
