// modes: the five difficulty modes in one table. Inside the game a mode is a
// Mode; its code ("1" to "5") is what the progress file keys its tables by,
// what the driver's `start` and `board` take and its state shows, and what
// the level keeps; it is turned into a Mode and back only there.
// A new mode is a new row here (with its Mode, and the count) and a table in
// the shipped progress file: the limits, the mode selection, the level
// selection, the progress file's starting table, the driver and the
// play-tester all read this table. (The mode selection's plates stand 65
// units apart; a sixth would need room, and the driver's messages say "1 to 5".)
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace game {

enum class Mode { Relax, Easy, Medium, Hard, Expert };

struct ModeRow {
    Mode mode;
    const char* code;       // "1" to "5": the progress file's key, the driver's token
    const char* name;       // "Relax": the HUD's and the end dialogs' title
    const char* plate;      // "Relaxed Mode": the mode selection's button
    const char* caption;    // the line under it
    const char* balloon;    // the picture beside it
    const char* pageTitle;  // "Relaxed": the level selection's title, before " Mode : ..."
    // How the mode plays a level's limits: swaps and time by `factor` up and
    // the target down when `easier`, else the other way round; without a
    // `clock` no level is timed.
    double factor;
    bool easier;
    bool clock;
};

inline constexpr std::size_t kModeCount = 5;

// Every mode, in the mode selection's order (and the order of their codes).
const std::array<ModeRow, kModeCount>& modeTable();

const ModeRow& modeRow(Mode mode);
inline const char* modeCode(Mode mode) { return modeRow(mode).code; }
// The mode of a code, none for anything but "1" to "5" exactly.
std::optional<Mode> modeOfCode(std::string_view code);

}  // namespace game
