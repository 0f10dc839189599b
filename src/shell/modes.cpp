/*
 * Holds one constant table of modes and two ways into it: a Mode is cast straight to a row index,
 * and a code is compared with the rows one after another. The compile-time order check is what
 * makes the cast pick the right row.
 */
#include "shell/modes.h"

namespace game {

namespace {

constexpr std::array<ModeRow, kModeCount> kModes{{
    {Mode::Relax, "1", "Relax", "Relaxed Mode", "No Timer Special", "candya.png", "Relaxed", 0.2, true, false},
    {Mode::Easy, "2", "Easy", "Easy", "Easier than usual", "candyb.png", "Easy", 0.15, true, true},
    {Mode::Medium, "3", "Medium", "Medium", "Standard normal mode", "candyc.png", "Medium", 0.0, true, true},
    {Mode::Hard, "4", "Hard", "Hard", "More salt and pepper", "candyd.png", "Hard", 0.1, false, true},
    {Mode::Expert, "5", "Expert", "Expert", "Perception Pattern Incarnate", "candye.png", "Expert", 0.15, false, true},
}};

// The table is read by position: row k holds the k-th Mode.
constexpr bool inOrder() {
    for (std::size_t k = 0; k < kModes.size(); ++k)
        if (static_cast<std::size_t>(kModes[k].mode) != k) return false;
    return true;
}
static_assert(inOrder(), "the mode table's rows follow the Mode values");

}  // namespace

const std::array<ModeRow, kModeCount>& modeTable() { return kModes; }

// The index is not checked, so the value must be one of the enumerators: Mode::Hard is 3 and gives
// the fourth row.
const ModeRow& modeRow(Mode mode) { return kModes[static_cast<std::size_t>(mode)]; }

std::optional<Mode> modeOfCode(std::string_view code) {
    for (const ModeRow& row : kModes)
        if (code == row.code) return row.mode;
    return std::nullopt;
}

}  // namespace game
