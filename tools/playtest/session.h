// One game of the play-tester: the game wired as the binary wires it on the
// headless host, driven by the scenario driver's commands, and the players
// that read its `state` and swap through the driver.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "app/app.h"
#include "app/driver.h"
#include "engine/backends/headless/headless_audio.h"
#include "engine/backends/headless/headless_host.h"

namespace playtest {

struct GameSpec {
    int level = 1, mode = 3, seed = 1;
    std::string player = "greedy";  // "greedy", or "paced": the same choice after a wait
    int paceMs = 0;                 // the paced player's wait before each swap
};

// The game's seed for seed N of a level (the same in every mode).
uint32_t gameSeed(int level, int seed);

class Session {
public:
    // A fresh game: its documents folder (which must exist) is its own; the
    // network probe goes to `probePort` on the loopback, where nothing may
    // listen. Throws std::runtime_error when the level table is broken.
    Session(uint32_t seed, const std::string& resources, const std::string& documents, int probePort);

    // Runs driver commands (lines of a script); returns the last `state`
    // printed (null when none). Throws std::runtime_error on a script error.
    nlohmann::json command(const std::string& script);
    // Turns whose `settle` gave up, so far.
    int unsettled() const { return unsettled_; }

private:
    eng::Runtime rt_;
    eng::Files files_;
    eng::headless::HeadlessHost host_;
    eng::headless::HeadlessAudio audio_;
    app::App app_;
    app::Driver driver_;
    int unsettled_ = 0;
};

// Plays one game to its end in a fresh session: the line of the result.
// A level without a swap limit ends as "stuck" after `maxSwaps` swaps.
nlohmann::ordered_json playGame(const GameSpec& spec, const std::string& resources, const std::string& documents,
                                int probePort, int maxSwaps);

}  // namespace playtest
