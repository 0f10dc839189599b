#include "session.h"

#include <SDL.h>

#include <sstream>
#include <stdexcept>

#include "model.h"

namespace playtest {

using nlohmann::json;

// The game's seed. It is the same for every player and every mode: seed N
// of a level deals the same board in each mode, and the same refills for as
// long as the play is the same, so the modes differ by their limits alone
// and not by the luck of the draw (common random numbers: the order of the
// modes on a level can be told on 20 seeds).
uint32_t gameSeed(int level, int seed) {
    uint64_t x = static_cast<uint64_t>(level) * 1000003u + static_cast<uint64_t>(seed) * 104729u;
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return static_cast<uint32_t>(x ^ (x >> 31));
}

Session::Session(uint32_t seed, const std::string& resources, const std::string& documents, int probePort)
    : rt_(seed),
      files_(documents, resources),
      host_(rt_, resources, documents),
      audio_(rt_),
      app_(rt_, files_, audio_),
      driver_(host_, app_) {
    // The promotions' probe finds no network: a loopback port where nothing listens.
    app_.gameconfig().applySettings({{"probe.host", "127.0.0.1"}, {"probe.port", std::to_string(probePort)}});
    std::string error;
    if (!app_.loadLevels(error)) throw std::runtime_error(error);
    app_.gameconfig().setOperatingSystem(SDL_GetPlatform());
    app_.start();
}

json Session::command(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    if (driver_.run(in, out, err) != 0) throw std::runtime_error("driver: " + err.str());
    json last;
    std::istringstream lines(out.str());
    for (std::string l; std::getline(lines, l);) {
        json j = json::parse(l);
        if (j.contains("settled") && !j["settled"].get<bool>()) unsettled_ += 1;
        if (j.contains("time")) last = std::move(j);
    }
    return last;
}

nlohmann::ordered_json playGame(const GameSpec& spec, const std::string& resources, const std::string& documents,
                                int probePort, int maxSwaps) {
    Session game(gameSeed(spec.level, spec.seed), resources, documents, probePort);
    std::mt19937 rng(gameSeed(spec.level, spec.seed) ^ 0x5bd1e995u);
    auto command = [&](const std::string& script) { return game.command(script); };
    // The draws are seeded again once play has begun: how the level's screen
    // is built differs between modes (a level with a clock shows none in
    // Relax), and without this the refills of the modes would part there.
    const uint32_t playSeed = gameSeed(spec.level, spec.seed) ^ 0x2545f491u;
    json s = command("start " + std::to_string(spec.mode) + " " + std::to_string(spec.level) + "\nseed " +
                     std::to_string(playSeed) + "\nstate\n");
    const json first = s["level"];
    const int64_t startMs = s["time"];
    const bool hasMoves = first["hasmovesleft"], hasTimer = first["hastimer"], hasTarget = first["hasscorecap"];
    const int moveLimit = hasMoves ? first["movesleft"].get<int>() : -1;
    const int timeLimitMs = hasTimer ? first["expires"].get<int>() * 1000 : -1;
    const int64_t target = hasTarget ? first["scorecap"].get<int64_t>() : -1;
    std::string error;
    Board start;
    if (!start.parse(first["board"].get<std::vector<std::string>>(), error)) throw std::runtime_error(error);
    const int popcornTotal = start.popcorn();
    const int netsTotal = start.nets();
    const int pulpTotal = start.pulpLayers();
    const int twirlsTotal = start.twirls();

    int swaps = 0, refusedCount = 0, waits = 0, noMove = 0;
    int swapsToTarget = -1;  // the swap after which the points reached the target
    std::vector<Swap> refused;
    std::string ending;
    while (true) {
        const json lv = s["level"];
        if (lv["status"] != "playing") break;
        // A turn that did not settle in a minute of play will not: the game
        // is caught in a loop, which the report lists.
        if (game.unsettled() > 0) {
            ending = "unsettled";
            break;
        }
        if (swaps >= maxSwaps) {
            ending = "stuck";
            break;
        }
        Board b;
        if (!b.parse(lv["board"].get<std::vector<std::string>>(), error)) throw std::runtime_error(error);
        Needs needs;
        needs.score = hasTarget && lv["scorebuffer"].get<int64_t>() < target;
        needs.pulp = b.pulpCells() > 0;
        needs.twirls = b.twirls() > 0;
        needs.popcorn = b.popcorn() > 0;
        needs.nets = b.nets() > 0;
        Swap mv;
        if (!choose(b, needs, rng, refused, mv)) {
            // No swap on the board: the game shuffles it. Should it not,
            // the model missed a swap the game would take.
            if (++waits > 10) {
                ending = "stuck";
                noMove += 1;
                break;
            }
            refused.clear();
            s = command("advance 1000\nsettle\nstate\n");
            continue;
        }
        waits = 0;
        if (spec.paceMs > 0) {
            s = command("advance " + std::to_string(spec.paceMs) + "\nstate\n");
            if (s["level"]["status"] != "playing") break;
            if (s["level"]["board"] != lv["board"]) continue;  // something moved meanwhile: look again
        }
        json before = s["level"];
        s = command("swap " + std::to_string(mv.cell) + " " + dirName(mv.dir) + "\nsettle\nstate\n");
        const json& after = s["level"];
        bool taken = after["board"] != before["board"] || after["movesleft"] != before["movesleft"] ||
                     after["status"] != before["status"];
        if (!taken) {
            refused.push_back(mv);
            refusedCount += 1;
            continue;
        }
        refused.clear();
        swaps += 1;
        if (hasTarget && swapsToTarget < 0 && after["scorebuffer"].get<int64_t>() >= target) swapsToTarget = swaps;
    }

    const json& lv = s["level"];
    bool won = lv["status"] == "completed";
    Board end;
    if (!end.parse(lv["board"].get<std::vector<std::string>>(), error)) throw std::runtime_error(error);
    int64_t score = lv["scorebuffer"];
    if (ending.empty()) {
        if (won) ending = "won";
        else if (hasTimer && lv["expires"].get<int>() <= 0) ending = "time";
        else if (hasMoves && lv["movesleft"].get<int>() <= 0) ending = "swaps";
        else ending = "other";
    }
    nlohmann::ordered_json left;
    left["pulp"] = end.pulpLayers();
    left["pulp_cells"] = end.pulpCells();
    left["twirls"] = end.twirls();
    left["popcorn"] = popcornTotal - lv["ingdone"].get<int>();
    left["nets"] = end.nets();
    left["score"] = hasTarget ? std::max<int64_t>(0, target - score) : 0;
    nlohmann::ordered_json where;
    std::vector<int> pulpAt, popcornRows;
    for (int k = 1; k <= end.columns() * end.rows(); ++k) {
        if (end.at(k).pulp > 0) pulpAt.push_back(k);
        if (end.at(k).kind == '*') popcornRows.push_back(end.row(k));
    }
    where["pulp"] = pulpAt;
    where["popcorn_rows"] = popcornRows;

    nlohmann::ordered_json r;
    r["level"] = spec.level;
    r["mode"] = spec.mode;
    r["seed"] = spec.seed;
    r["player"] = spec.player;
    r["pace_ms"] = spec.paceMs;
    r["won"] = won;
    r["end"] = ending;
    r["swaps"] = swaps;
    r["swap_limit"] = moveLimit;
    r["score"] = score;
    r["target"] = target;
    r["swaps_to_target"] = swapsToTarget;
    r["time_ms"] = s["time"].get<int64_t>() - startMs;
    r["time_limit_ms"] = timeLimitMs;
    r["start"] = {{"pulp", pulpTotal}, {"twirls", twirlsTotal}, {"popcorn", popcornTotal}, {"nets", netsTotal}};
    r["left"] = left;
    r["left_at"] = where;
    r["refused"] = refusedCount;
    r["no_move"] = noMove;
    r["unsettled"] = game.unsettled();
    return r;
}


}  // namespace playtest
