// level_control: what the windows over a level may do with it. The options
// menu pauses play, resumes it or leaves the level; the end dialogs read how
// the level ended, add the awards of a win to its score and count that
// score up, and move the level's layers as they come and go. They talk to
// the level through this alone, never through its fields, so a test can
// open a dialog over a stand-in level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/model/level_goals.h"
#include "engine/display.h"

namespace game {

// Which level is played, as the dialogs name it and start it again.
struct LevelIdentity {
    std::string mode;       // "1" to "5"
    std::string modeLabel;  // "Relax" to "Expert"
    int number = 0;         // in the level table; 0 for a drawn board that stands for none
};

// How the level stands for its end dialog.
struct LevelOutcome {
    enum class Result { Undecided, Won, Lost };
    Result result = Result::Undecided;
    std::string message;     // why a lost level was lost
    int64_t score = 0;       // as on display
    int64_t scoreTotal = 0;  // with every point still to count
};

// The level's display layers the dialogs move.
struct LevelViews {
    eng::Ref<eng::Group> board;   // the tiles and pieces together
    eng::Ref<eng::Group> tiles, pieces;
    eng::Ref<eng::Group> optionsButton, hud;
    std::vector<eng::Ref<eng::Group>> all;  // every layer
};

class LevelControl {
public:
    virtual ~LevelControl() = default;

    virtual LevelIdentity identity() const = 0;

    // ---- the options menu ----
    // The menu opens: the clock stands still; no swap starts and the back
    // key opens no second menu.
    virtual void pause() = 0;
    // The menu closes: play goes on from where it stood (a level that ended
    // under the menu stays ended) and the hint's delay starts again.
    virtual void resume() = 0;
    // The player leaves the level: it is taken down.
    virtual void leave() = 0;

    // ---- the end dialogs ----
    virtual LevelOutcome outcome() const = 0;
    // The limits and objectives as the level ended, for the awards.
    virtual const LevelGoals& goals() const = 0;
    // An award goes to the points still to count.
    virtual void addBonus(int64_t points) = 0;
    // The last award is in: the count ends once it catches up.
    virtual void closeAwards() = 0;
    // One tick of the shown score towards the total; false when it had
    // caught up.
    virtual bool tickScore() = 0;

    virtual LevelViews views() const = 0;
};

}  // namespace game
