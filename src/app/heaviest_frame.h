// The game's heaviest frame, as the benchmarks build it (bench/README.md): a
// full board of plain balloons with two colour bombs side by side in the
// middle, snow falling for a while, then the swap of the bombs. The bombs'
// blast throws the specials' confetti, but the balloons it takes leave
// without fragments, so the three emitters of each colour's fragments are set
// off too, over balloons of that colour, as the swap goes in: every particle
// family is in the air. The native benchmarks and the page's benchmark hook
// (web_main.cpp) play it alike, so that both sides draw the same frames.
#pragma once

#include <string>

#include "app/app.h"
#include "app/driver.h"

namespace app {

struct HeaviestFrame {
    int cols = 9, rows = 11;  // the size of every level's board
    double snowMs = 4000;     // snow falls this long before the swap

    // Column c, row r (row 1 at the bottom) holds "abcdef"[(c + 2r) % 6], so
    // that no run stands on the board, and the bombs sit mid-board.
    int bombCol() const { return (cols + 1) / 2; }
    int bombRow() const { return (rows + 1) / 2; }
    std::string board() const;
    int swapCell() const { return (bombCol() - 1) * rows + bombRow(); }
    std::string swap() const { return "swap " + std::to_string(swapCell()) + " right\n"; }

    // Plays up to the swap, with `driver` on `app`: the board, the snow for
    // snowMs, the swap and the bursts. The frames after it are the burst.
    // Returns the driver's complaint, empty when it all went in.
    std::string play(App& app, Driver& driver) const;
};

// The particles in flight, by type: "snow N, pop N, popa N, ...".
std::string particlesInFlight(App& app);

}  // namespace app
