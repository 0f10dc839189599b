// level_phase: where a level stands, from its start to its end. The phase
// decides whether a touch may start a swap, whether the options menu may
// open and which end dialog comes; the driver and the logs read it by the
// names phaseName gives.
#pragma once

namespace game {

enum class LevelPhase {
    None,         // no level is built
    Playing,      // the player may swap
    InOptions,    // the options menu is open over the board
    Reshuffling,  // the board has no move left and is being dealt again
    Lost,         // out of swaps or time
    Won,          // every objective met
};

// The phase as the driver's state names it: "", "playing", "options",
// "reshuffling", "gameover", "completed".
constexpr const char* phaseName(LevelPhase phase) {
    switch (phase) {
        case LevelPhase::None: return "";
        case LevelPhase::Playing: return "playing";
        case LevelPhase::InOptions: return "options";
        case LevelPhase::Reshuffling: return "reshuffling";
        case LevelPhase::Lost: return "gameover";
        case LevelPhase::Won: return "completed";
    }
    return "";
}

// A level ended, won or lost: no swap, no menu, the end dialog's turn.
constexpr bool isOver(LevelPhase phase) { return phase == LevelPhase::Lost || phase == LevelPhase::Won; }

}  // namespace game
