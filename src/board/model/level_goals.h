// level_goals: a level's limits, objectives and score, apart from the
// screen. The swaps and the seconds left, the target score, the score on
// display and the points still to count up, the popcorn brought down, the
// dark pulp and the nets; the verdict on a settled turn (won, out of swaps,
// out of time, or play goes on) and the awards the level-completed dialog
// adds for what the player had left.
//
// Nothing here draws, sounds or waits: the level calls in when something
// happens on its board and shows what these counts say.
#pragma once

#include <cstdint>
#include <optional>

#include "board/levels.h"
#include "board/model/board_left.h"

namespace game {

enum class TurnVerdict {
    GoesOn,      // nothing decided: play on
    Won,         // every objective met
    OutOfSwaps,  // the swap limit is spent
    OutOfTime,   // the clock has run out
};

// What the game-over dialog says for a loss: "You ran out of swaps." or
// "You ran out of time."; "" for a verdict that is no loss.
const char* lossMessage(TurnVerdict verdict);

// The awards of a won level, in the order the dialog brings them in.
enum class Award { ScoreReached, Pulp, Popcorn, TimeLeft, MovesLeft };
struct AwardRow {
    Award award = Award::ScoreReached;
    int64_t count = 0;  // the target, the pulp, the popcorn, the seconds or the swaps
    int64_t worth = 0;  // the points it adds
};
// The points the dialog adds last of all, once the rows are in.
constexpr int64_t kClosingAward = 100;

class LevelGoals {
public:
    LevelGoals() = default;
    // A level starts with these limits (as its mode plays them; -1 for no
    // limit) and this many popcorn and nets laid by its definition.
    LevelGoals(const Limits& limits, int popcorn, int nets);

    // ---- while the board is laid, and when a mystery balloon opens ----
    void addPulp(int strength) { pulpTotal_ += strength; }
    // A net laid on a balloon (the objectives panel counts them).
    void layNet() { nets_ += 1; }
    // A mystery balloon left a net: one more to free.
    void addNetToFree() { netsTotal_ += 1; }

    // ---- during play ----
    // A swap that counted; false when the level has no swap limit.
    bool spendMove();
    // The clock's second: the time it shows, then a second less; nothing
    // once the time is up.
    std::optional<int> countDown();
    void collectPopcorn() { popcornCollected_ += 1; }
    // Every award goes to the points still to count; the shown score
    // catches up a fifth of the way (rounded up) at each tick.
    void addPoints(int64_t points) { scoreTotal_ += points; }
    // One tick of the count; false when the shown score had caught up.
    bool tickScore();
    // The closing award is in: the next catch-up ends the count.
    void closeAwards() { awardsClosed_ = true; }

    // The verdict on a settled turn, given what the board still holds. It
    // updates the pulp cleared and the nets freed. A level is won when no
    // objective is left and the shown score has reached the target; else
    // lost when the swaps are spent (that first) or the clock has run out.
    TurnVerdict judge(const BoardLeft& left);

    // The award for one kind, if the level has it.
    std::optional<AwardRow> award(Award kind) const;

    // ---- what the level shows and the driver reads ----
    bool hasMoveLimit() const { return hasMoveLimit_; }
    bool hasTimeLimit() const { return hasTimeLimit_; }
    bool hasScoreCap() const { return hasScoreCap_; }
    int movesLeft() const { return movesLeft_; }
    int secondsLeft() const { return secondsLeft_; }
    int scoreCap() const { return scoreCap_; }
    int64_t score() const { return score_; }
    int64_t scoreTotal() const { return scoreTotal_; }
    bool awardsClosed() const { return awardsClosed_; }
    int popcornCollected() const { return popcornCollected_; }
    int popcornTotal() const { return popcornTotal_; }
    int pulpTotal() const { return pulpTotal_; }
    // The pulp cleared so far (0 until a turn is judged).
    int pulpCleared() const { return pulpCleared_; }
    // The level's definition laid nets: the net box counts them freed.
    bool hasNetObjective() const { return hasNetObjective_; }
    // Until a turn is judged, the nets laid; then the nets freed of a level
    // with a net objective, or the nets still on the board of one without.
    int nets() const { return nets_; }
    int netsTotal() const { return netsTotal_; }

private:
    bool hasMoveLimit_ = false, hasTimeLimit_ = false, hasScoreCap_ = false;
    int movesLeft_ = -1, secondsLeft_ = -1, scoreCap_ = -1;
    int64_t score_ = 0, scoreTotal_ = 0;
    bool awardsClosed_ = false;
    int popcornCollected_ = 0, popcornTotal_ = 0;
    int pulpTotal_ = 0, pulpCleared_ = 0;
    bool hasNetObjective_ = false;
    int nets_ = 0, netsTotal_ = 0;
};

}  // namespace game
