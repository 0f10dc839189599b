/*
 * Drives the benchmark's scenario through driver scripts and lists what is then in the air. The
 * board goes in first and the snow runs; the burst positions are read while the balloons still
 * stand, and the bursts follow the swap. A script that fails ends the play with the driver's error
 * text.
 */
#include "app/heaviest_frame.h"

#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "board/level.h"
#include "effects/particles.h"

namespace app {

std::string HeaviestFrame::board() const {
    std::string s = "board\n";
    for (int r = rows; r >= 1; --r) {
        for (int c = 1; c <= cols; ++c) {
            bool bomb = r == bombRow() && (c == bombCol() || c == bombCol() + 1);
            if (c > 1) s += ' ';
            // A step right moves the letter by 1 and a step up by 2, so plain neighbours differ:
            // column 1, row 11 gives 23 % 6 = 5, 'f'.
            s += bomb ? 'Z' : "abcdef"[(c + 2 * r) % 6];
        }
        s += "\n";
    }
    return s + "end\n";
}

namespace {

std::string runScript(Driver& driver, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    return driver.run(in, out, err) == 0 ? std::string() : err.str();
}

}  // namespace

std::string HeaviestFrame::play(App& app, Driver& driver) const {
    if (std::string e = runScript(driver, board()); !e.empty()) return e;
    app.particles().letitsnow();
    if (std::string e = runScript(driver, "advance " + std::to_string(snowMs) + "\n"); !e.empty()) return e;
    game::Level& level = app.level();
    std::vector<std::pair<std::string, eng::Vec2>> bursts;
    for (char colour : std::string("abcdef")) {
        int found = 0;
        // Cells are numbered up each column in turn. With 11 rows, a hit at cell 5 (column 1, row
        // 5) resumes the search at 5 + 22 + 1 = 28, column 3, row 6.
        for (int k = 1; k <= level.columns() * level.rows() && found < 3; ++k) {
            const game::BoardCell& c = level.cell(k);
            game::PieceRef piece = level.pieceAt(k);
            if (c.ctypeid != game::colourFromCode(colour) || !piece || !piece->view) continue;
            bursts.push_back({std::string("pop") + colour, piece->view->localToContent(0, 0)});
            // Spread over the board: the next one two columns on at least.
            k += 2 * level.rows();
            ++found;
        }
    }
    if (std::string e = runScript(driver, swap()); !e.empty()) return e;
    for (const auto& [family, at] : bursts) app.particles().spawnparticle(family, 10, at.x, at.y);
    return {};
}

// Skipping 8 characters cuts "balloon_" off, leaving "popa"; "Snow" is shorter than that, so it is
// handled apart.
std::string particlesInFlight(App& app) {
    const eng::ParticleSystem& ps = app.particles().facility();
    std::string s;
    for (const char* t : {"Snow", "balloon_pop", "balloon_popa", "balloon_popb", "balloon_popc", "balloon_popd",
                          "balloon_pope", "balloon_popf"})
        s += std::string(s.empty() ? "" : ", ") + (std::strcmp(t, "Snow") == 0 ? "snow" : t + 8) + " " +
             std::to_string(ps.liveCount(t));
    return s;
}

}  // namespace app
