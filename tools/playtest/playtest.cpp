// fq_playtest: plays levels of the table from the outside, as a player
// would, many games at once, and prints one line of JSON per game.
//
// Each game runs in a process of its own, forked from this one before any
// game exists: a fresh game on the headless host with its virtual clock,
// wired as the binary wires it, seeded from (level, mode, seed). The player
// reads the board from the driver's `state` and plays through the driver's
// `swap` (a drag through the touch path), `settle` and `advance`, so a game
// gives the same line whatever else runs beside it.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "app/app.h"
#include "app/driver.h"
#include "board/levels.h"
#include "engine/backends/headless/headless_audio.h"
#include "engine/backends/headless/headless_host.h"
#include "model.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Options {
    std::vector<int> levels;
    std::vector<int> modes = {1, 2, 3, 4, 5};
    int seeds = 20;
    int firstSeed = 1;
    std::vector<std::string> players = {"greedy"};
    int paceMs = 5000;
    bool pacedAll = false;  // the paced player on every level, not only the timed ones
    int jobs = 0;
    int maxSwaps = 300;     // a level without a swap limit ends as stuck after this many
    std::string resources = FQ_BUILD_RESOURCE_DIR;
    std::string table = FQ_SOURCE_LEVEL_TABLE;
    std::string out;
    bool progress = false;
};

struct GameSpec {
    int level, mode, seed;
    std::string player;
    int paceMs;
};

const char* kUsage =
    "usage: fq_playtest [--levels LIST] [--modes LIST] [--seeds N] [--first-seed N]\n"
    "                   [--players greedy,paced] [--pace-ms MS] [--paced-all] [--jobs N]\n"
    "                   [--max-swaps N] [--table FILE] [--resources DIR] [--out FILE] [--progress]\n"
    "  LIST: numbers and ranges, such as 1-60 or 1,5,7-9. The paced player plays only\n"
    "  the timed levels of each mode unless --paced-all. Default table: the project's\n"
    "  assets/leveldefs.json; one line of JSON per game, in (player, level, mode, seed) order.\n";

std::vector<int> parseList(const std::string& s) {
    std::vector<int> v;
    std::stringstream ss(s);
    for (std::string part; std::getline(ss, part, ',');) {
        auto dash = part.find('-');
        int a = std::stoi(part.substr(0, dash));
        int b = dash == std::string::npos ? a : std::stoi(part.substr(dash + 1));
        for (int i = a; i <= b; ++i) v.push_back(i);
    }
    return v;
}

bool parseArgs(int argc, char** argv, Options& o) {
    std::vector<std::string> a(argv + 1, argv + argc);
    for (size_t i = 0; i < a.size(); ++i) {
        auto next = [&]() -> std::string {
            if (i + 1 >= a.size()) throw std::runtime_error(a[i] + " needs a value");
            return a[++i];
        };
        const std::string& k = a[i];
        if (k == "--levels") o.levels = parseList(next());
        else if (k == "--modes") o.modes = parseList(next());
        else if (k == "--seeds") o.seeds = std::stoi(next());
        else if (k == "--first-seed") o.firstSeed = std::stoi(next());
        else if (k == "--players") {
            o.players.clear();
            std::stringstream ss(next());
            for (std::string p; std::getline(ss, p, ',');) {
                if (p != "greedy" && p != "paced") throw std::runtime_error("unknown player " + p);
                o.players.push_back(p);
            }
        } else if (k == "--pace-ms") o.paceMs = std::stoi(next());
        else if (k == "--paced-all") o.pacedAll = true;
        else if (k == "--jobs") o.jobs = std::stoi(next());
        else if (k == "--max-swaps") o.maxSwaps = std::stoi(next());
        else if (k == "--table") o.table = next();
        else if (k == "--resources") o.resources = next();
        else if (k == "--out") o.out = next();
        else if (k == "--progress") o.progress = true;
        else if (k == "--help" || k == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else throw std::runtime_error("unknown option " + k);
    }
    for (int m : o.modes)
        if (m < 1 || m > 5) throw std::runtime_error("modes are 1 to 5");
    if (o.seeds < 1) throw std::runtime_error("--seeds must be at least 1");
    return true;
}

// The game's seed: the same for every player, so both meet the same boards.
uint32_t gameSeed(int level, int mode, int seed) {
    uint64_t x = static_cast<uint64_t>(level) * 1000003u + static_cast<uint64_t>(mode) * 7919u +
                 static_cast<uint64_t>(seed) * 104729u;
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return static_cast<uint32_t>(x ^ (x >> 31));
}

// A folder like the resource folder, with the chosen level table in it.
void overlayResources(const fs::path& from, const fs::path& table, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
        if (e.path().filename() == "leveldefs.json") continue;
        fs::create_symlink(fs::absolute(e.path()), to / e.path().filename());
    }
    fs::create_symlink(fs::absolute(table), to / "leveldefs.json");
}

class Game {
public:
    Game(const GameSpec& spec, const std::string& resources, const std::string& documents, int probePort, int maxSwaps)
        : spec_(spec),
          rt_(gameSeed(spec.level, spec.mode, spec.seed)),
          files_(documents, resources),
          host_(rt_, resources, documents),
          audio_(rt_),
          app_(rt_, files_, audio_),
          driver_(host_, app_),
          rng_(gameSeed(spec.level, spec.mode, spec.seed) ^ 0x5bd1e995u),
          maxSwaps_(maxSwaps) {
        // The promotions' probe finds no network: a loopback port where nothing listens.
        app_.gameconfig().applySettings({{"probe.host", "127.0.0.1"}, {"probe.port", std::to_string(probePort)}});
        std::string error;
        if (!app_.loadLevels(error)) throw std::runtime_error(error);
        app_.gameconfig().setOperatingSystem(SDL_GetPlatform());
        app_.start();
    }

    nlohmann::ordered_json play();

private:
    // Runs driver commands; returns the last `state` printed.
    json command(const std::string& script) {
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

    GameSpec spec_;
    eng::Runtime rt_;
    eng::Files files_;
    eng::headless::HeadlessHost host_;
    eng::headless::HeadlessAudio audio_;
    app::App app_;
    app::Driver driver_;
    std::mt19937 rng_;
    int maxSwaps_;
    int unsettled_ = 0;
};

nlohmann::ordered_json Game::play() {
    json s = command("start " + std::to_string(spec_.mode) + " " + std::to_string(spec_.level) + "\nstate\n");
    const json& first = s["level"];
    const int64_t startMs = s["time"];
    const bool hasMoves = first["hasmovesleft"], hasTimer = first["hastimer"], hasTarget = first["hasscorecap"];
    const int moveLimit = hasMoves ? first["movesleft"].get<int>() : -1;
    const int timeLimitMs = hasTimer ? first["expires"].get<int>() * 1000 : -1;
    const int64_t target = hasTarget ? first["scorecap"].get<int64_t>() : -1;
    std::string error;
    playtest::Board start;
    if (!start.parse(first["board"].get<std::vector<std::string>>(), error)) throw std::runtime_error(error);
    const int popcornTotal = start.popcorn();
    const int netsTotal = start.nets();
    const int pulpTotal = start.pulpLayers();
    const int twirlsTotal = start.twirls();

    int swaps = 0, refusedCount = 0, waits = 0, noMove = 0;
    std::vector<playtest::Swap> refused;
    std::string ending;
    while (true) {
        const json lv = s["level"];
        if (lv["status"] != "playing") break;
        if (swaps >= maxSwaps_) {
            ending = "stuck";
            break;
        }
        playtest::Board b;
        if (!b.parse(lv["board"].get<std::vector<std::string>>(), error)) throw std::runtime_error(error);
        playtest::Needs needs;
        needs.score = hasTarget && lv["scorebuffer"].get<int64_t>() < target;
        needs.pulp = b.pulpCells() > 0;
        needs.twirls = b.twirls() > 0;
        needs.popcorn = b.popcorn() > 0;
        needs.nets = b.nets() > 0;
        playtest::Swap mv;
        if (!playtest::choose(b, needs, rng_, refused, mv)) {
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
        if (spec_.paceMs > 0) {
            s = command("advance " + std::to_string(spec_.paceMs) + "\nstate\n");
            if (s["level"]["status"] != "playing") break;
            if (s["level"]["board"] != lv["board"]) continue;  // something moved meanwhile: look again
        }
        json before = s["level"];
        s = command("swap " + std::to_string(mv.cell) + " " + playtest::dirName(mv.dir) + "\nsettle\nstate\n");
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
    }

    const json& lv = s["level"];
    bool won = lv["status"] == "completed";
    playtest::Board end;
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
    r["level"] = spec_.level;
    r["mode"] = spec_.mode;
    r["seed"] = spec_.seed;
    r["player"] = spec_.player;
    r["pace_ms"] = spec_.paceMs;
    r["won"] = won;
    r["end"] = ending;
    r["swaps"] = swaps;
    r["swap_limit"] = moveLimit;
    r["score"] = score;
    r["target"] = target;
    r["time_ms"] = s["time"].get<int64_t>() - startMs;
    r["time_limit_ms"] = timeLimitMs;
    r["start"] = {{"pulp", pulpTotal}, {"twirls", twirlsTotal}, {"popcorn", popcornTotal}, {"nets", netsTotal}};
    r["left"] = left;
    r["left_at"] = where;
    r["refused"] = refusedCount;
    r["no_move"] = noMove;
    r["unsettled"] = unsettled_;
    return r;
}

// One game in this (forked) process; the line goes into `slot`.
void runGame(const GameSpec& g, const std::string& resources, const fs::path& scratch, int probePort, int maxSwaps,
             char* slot, size_t slotSize) {
    fs::path docs = scratch / ("docs-" + std::to_string(::getpid()));
    std::string line;
    try {
        fs::create_directories(docs);
        TTF_Init();
        IMG_Init(IMG_INIT_PNG);
        nlohmann::ordered_json r;
        {
            Game game(g, resources, docs.string(), probePort, maxSwaps);
            r = game.play();
        }
        line = r.dump();
    } catch (const std::exception& e) {
        json r = {{"level", g.level}, {"mode", g.mode}, {"seed", g.seed}, {"player", g.player}, {"error", e.what()}};
        line = r.dump();
    }
    std::error_code ec;
    fs::remove_all(docs, ec);
    if (line.size() + 1 > slotSize) line = json({{"level", g.level}, {"mode", g.mode}, {"seed", g.seed}, {"player", g.player}, {"error", "line too long"}}).dump();
    std::memcpy(slot, line.c_str(), line.size() + 1);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    try {
        parseArgs(argc, argv, o);
    } catch (const std::exception& e) {
        std::cerr << "fq_playtest: " << e.what() << "\n" << kUsage;
        return 2;
    }
    // The table, read as the game reads it, says which levels there are and which are timed.
    game::Levels table;
    {
        std::ifstream in(o.table);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string error;
        if (!in || !table.load(ss.str(), error)) {
            std::cerr << "fq_playtest: the level table " << o.table << ": " << (in ? error : "cannot be read") << "\n";
            return 2;
        }
    }
    if (o.levels.empty())
        for (int l = 1; l <= table.count(); ++l) o.levels.push_back(l);
    for (int l : o.levels)
        if (!table.lookup(l)) {
            std::cerr << "fq_playtest: no level " << l << " in the table\n";
            return 2;
        }

    std::vector<GameSpec> games;
    for (const std::string& p : o.players)
        for (int l : o.levels)
            for (int m : o.modes) {
                bool timed = game::adjustForMode(*table.lookup(l), std::to_string(m)).expires > 0;
                if (p == "paced" && !timed && !o.pacedAll) continue;
                for (int s = o.firstSeed; s < o.firstSeed + o.seeds; ++s)
                    games.push_back({l, m, s, p, p == "paced" ? o.paceMs : 0});
            }

    int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    fs::path scratch = fs::temp_directory_path() / ("fq-playtest-" + std::to_string(::getpid()));
    fs::path resources = scratch / "resources";
    try {
        overlayResources(o.resources, o.table, resources);
    } catch (const std::exception& e) {
        std::cerr << "fq_playtest: " << e.what() << "\n";
        return 2;
    }
    // A loopback port bound and never listened on: a connect to it is refused at once.
    int probeFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probeFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(probeFd, reinterpret_cast<sockaddr*>(&addr), &len);
    int probePort = ntohs(addr.sin_port);

    constexpr size_t kSlot = 8192;
    size_t bytes = std::max<size_t>(1, games.size()) * kSlot;
    char* slots = static_cast<char*>(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (slots == MAP_FAILED) {
        std::cerr << "fq_playtest: no memory for the results\n";
        return 1;
    }
    std::memset(slots, 0, bytes);

    auto began = std::chrono::steady_clock::now();
    std::map<pid_t, size_t> running;
    size_t next = 0, done = 0;
    int crashed = 0;
    auto lastReport = began;
    while (done < games.size()) {
        while (next < games.size() && static_cast<int>(running.size()) < jobs) {
            pid_t pid = ::fork();
            if (pid == 0) {
                runGame(games[next], resources.string(), scratch, probePort, o.maxSwaps, slots + next * kSlot, kSlot);
                std::cout.flush();
                ::_exit(0);
            }
            if (pid < 0) {
                std::cerr << "fq_playtest: fork failed\n";
                return 1;
            }
            running[pid] = next++;
        }
        int status = 0;
        pid_t pid = ::wait(&status);
        if (pid < 0) break;
        auto it = running.find(pid);
        if (it == running.end()) continue;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || slots[it->second * kSlot] == '\0') {
            const GameSpec& g = games[it->second];
            std::string line = json({{"level", g.level}, {"mode", g.mode}, {"seed", g.seed}, {"player", g.player},
                                     {"error", "the game's process ended abnormally"}})
                                   .dump();
            std::memcpy(slots + it->second * kSlot, line.c_str(), line.size() + 1);
            crashed += 1;
        }
        running.erase(it);
        done += 1;
        auto now = std::chrono::steady_clock::now();
        if (o.progress && now - lastReport > std::chrono::seconds(5)) {
            lastReport = now;
            std::cerr << "fq_playtest: " << done << " of " << games.size() << " games\n";
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ::close(probeFd);
    std::error_code ec;
    fs::remove_all(scratch, ec);

    std::ofstream file;
    std::ostream* out = &std::cout;
    if (!o.out.empty()) {
        file.open(o.out);
        if (!file) {
            std::cerr << "fq_playtest: cannot write " << o.out << "\n";
            return 1;
        }
        out = &file;
    }
    int errors = 0;
    for (size_t i = 0; i < games.size(); ++i) {
        const char* line = slots + i * kSlot;
        if (std::strstr(line, "\"error\"")) errors += 1;
        *out << line << '\n';
    }
    out->flush();
    std::cerr << "fq_playtest: " << games.size() << " games in " << seconds << " s ("
              << (seconds > 0 ? static_cast<double>(games.size()) / seconds : 0) << " games/s, " << jobs << " jobs)";
    if (errors) std::cerr << ", " << errors << " with errors (" << crashed << " crashed)";
    std::cerr << "\n";
    return errors ? 1 : 0;
}
